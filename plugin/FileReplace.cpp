// FileReplace: POSIX implementation of the whole-file read and the temporary-then-rename write.
#include "plugin/FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace quillimore {

// Reads until fread returns 0, which happens both at end of file and on a read error; ferror then
// tells the two apart, and the stream is closed before either result returns.
std::optional<std::string> readWholeFile(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string text;
  char piece[4096];
  for (;;) {
    const std::size_t n = std::fread(piece, 1, sizeof piece, f);
    if (n == 0) break;
    text.append(piece, n);
  }
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  if (failed) return std::nullopt;
  return text;
}

namespace {

// Example: "a/b.txt" in process 4242 on the third call gives "a/b.txt.tmp.4242.2"; the static
// counter is shared by all calls, and relaxed order is enough because only distinct values matter.
std::string temporaryNameFor(const std::string& path) {
  static std::atomic<unsigned> serial{0};
  return path + ".tmp." + std::to_string(static_cast<long long>(::getpid())) + "." +
         std::to_string(serial.fetch_add(1, std::memory_order_relaxed));
}

// The loop advances past the bytes each write took, since write may take fewer than asked; EINTR
// retries, and a zero return counts as failure so the loop cannot spin.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

bool replaceFileContents(const std::string& path, std::string_view bytes) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  if (!parent.empty()) {
    std::error_code ignored;  // existing levels are the common case; a real failure shows at open
    std::filesystem::create_directories(parent, ignored);
  }

  const std::string tmp = temporaryNameFor(path);
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;

  // fsync runs only after a full write, so the data reaches the disk before the rename points the
  // name at it.
  const bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  // Close runs even after a failed write so the descriptor is released; a failed close also fails
  // the call.
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(tmp.c_str());
    return false;
  }
  if (std::rename(tmp.c_str(), path.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  return true;
}

}  // namespace quillimore

// Tests of reading and rewriting "presets.txt" in a temporary store folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileReplace.h"
#include "plugin/PresetLibraryText.h"
#include "plugin/UserPresetFile.h"
#include "plugin/UserPresetList.h"

namespace quillimore {
// Keeps failure messages readable: the name and the first values, not raw bytes.
inline void PrintTo(const UserPreset& p, std::ostream* os) {
  *os << '"' << p.name << "\" " << p.values[0] << " " << p.values[1] << " ...";
}
}  // namespace quillimore

using namespace quillimore;
namespace fs = std::filesystem;

namespace {

// Each test gets its own new folder under the system temporary directory, made in SetUp and
// removed with everything in it in TearDown, so no test sees another's files.
class UserPresetFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer
    // ending in exactly those six characters; std::string::data() gives that buffer.
    std::string pattern = (fs::temp_directory_path() / "quillimore-presets-XXXXXX").string();
    // A failed ASSERT in SetUp stops the test before its body runs, so no test works on an empty
    // dir_.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Owner permissions are added back first because the read-only test may end without them, and
    // remove_all could not delete inside a folder that lacks write permission; the error_code
    // overloads keep a cleanup failure from throwing.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // Counts only direct entries, not nested ones; the tests use it to prove that a write left no
  // temporary file next to the target.
  int entriesIn(const fs::path& d) const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
  }
  // Reads the raw bytes so the comparison with formatLibraryText is exact; a file that cannot be
  // opened gives an empty string.
  static std::string slurp(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Each preset gets a distinct name and every value below kForget set and marked present, with
  // values that differ per preset and per index: preset 2, index 3 gives 2 + 1.5 = 3.5.
  static std::vector<UserPreset> many(int n) {
    std::vector<UserPreset> list;
    for (int i = 0; i < n; ++i) {
      UserPreset p;
      p.name = "Preset " + std::to_string(i);
      for (int k = 0; k < kForget; ++k) {
        p.values[k] = i + 0.5 * k;
        p.has[k] = true;
      }
      list.push_back(p);
    }
    return list;
  }
  fs::path dir_;
};

}  // namespace

TEST_F(UserPresetFileTest, WritesIntoMissingFoldersAndReadsBackEveryPreset) {
  // The two folders under dir_ do not exist yet, so the write has to create them before it can
  // place the file.
  const std::string path = presetsFilePath((dir_ / "VemoAudio" / "Quillimore").string());
  EXPECT_EQ(fs::path(path).filename(), "presets.txt");
  const auto list = many(60);  // well over one 4096-byte read piece
  ASSERT_TRUE(writeUserPresetFile(path, list));
  EXPECT_EQ(slurp(path), formatLibraryText(list));
  // The list starts with an unrelated entry, so equality after the load shows that loading
  // replaces the list rather than appending to it.
  std::vector<UserPreset> back{UserPreset{"stale", {}, {}, kDefaultCharacter}};
  ASSERT_TRUE(loadUserPresetFile(path, back));
  EXPECT_EQ(back, list);
  EXPECT_EQ(entriesIn(dir_ / "VemoAudio" / "Quillimore"), 1);  // no temporary left behind
}

TEST_F(UserPresetFileTest, MissingFileGivesAnEmptyList) {
  std::vector<UserPreset> list = many(2);
  // A missing file makes the load return false and also empties the list it was given.
  EXPECT_FALSE(loadUserPresetFile(presetsFilePath(dir_.string()), list));
  EXPECT_TRUE(list.empty());
}

TEST_F(UserPresetFileTest, SaveRenameDeleteCycleKeepsTheFileInStep) {
  // The sequence an instance runs for each edit: reload, change the list, rewrite.
  const std::string path = presetsFilePath(dir_.string());
  std::vector<UserPreset> list;
  // The load result is ignored because on the first edit there is no file yet and the list simply
  // starts empty; && means a change that reports false writes nothing.
  auto edit = [&](auto change) {
    loadUserPresetFile(path, list);
    const bool changed = change(list);
    return changed && writeUserPresetFile(path, list);
  };
  UserPreset a;
  a.name = "A";
  UserPreset b;
  b.name = "B";
  ASSERT_TRUE(edit([&](auto& l) { storeUserPreset(l, a); return true; }));
  ASSERT_TRUE(edit([&](auto& l) { storeUserPreset(l, b); return true; }));
  ASSERT_TRUE(edit([&](auto& l) { return renameUserPreset(l, "A", "Z"); }));
  // Refused because "B" already exists, so the lambda returns false and the file keeps "Z" and
  // "B".
  ASSERT_FALSE(edit([&](auto& l) { return renameUserPreset(l, "Z", "B"); }));
  ASSERT_TRUE(edit([&](auto& l) { return deleteUserPreset(l, "B"); }));
  std::vector<UserPreset> back;
  loadUserPresetFile(path, back);
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0].name, "Z");
  EXPECT_EQ(back[0].has[0], true);  // written back with all 27 values
}

// The store path runs through a regular file, so creating folders fails on the file type itself
// and not on permissions.
TEST_F(UserPresetFileTest, FolderBlockedByAFileGivesACleanFalse) {
  // A regular file where the store folder should be fails for every user, root included.
  std::ofstream(dir_ / "blocked") << "x";
  EXPECT_FALSE(writeUserPresetFile(presetsFilePath((dir_ / "blocked").string()), many(1)));
  // Only the "blocked" file remains: nothing was created beside it.
  EXPECT_EQ(entriesIn(dir_), 1);
}

TEST_F(UserPresetFileTest, FailedRenameKeepsWhatWasThereAndLeavesNoTemporary) {
  const fs::path target = dir_ / "presets.txt";
  // Replacing a folder by renaming a file onto it fails, which drives the write into its failure
  // path after the temporary has already been written.
  fs::create_directory(target);  // a folder in the file's place: the rename must fail
  std::ofstream(target / "inside") << "kept";
  EXPECT_FALSE(writeUserPresetFile(target.string(), many(1)));
  // The folder and its content are untouched, and the count below shows the temporary was removed.
  EXPECT_EQ(slurp(target / "inside"), "kept");
  EXPECT_EQ(entriesIn(dir_), 1);
}

TEST_F(UserPresetFileTest, ReadOnlyFolderGivesACleanFalseAndKeepsTheOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string path = presetsFilePath(dir_.string());
  ASSERT_TRUE(writeUserPresetFile(path, many(1)));
  const std::string before = slurp(path);
  // Read and search but no write: no new entry, temporary included, can be made in the folder.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(writeUserPresetFile(path, many(3)));
  // Write permission is restored before reading back so the check and TearDown see the folder as
  // normal.
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(slurp(path), before);
  EXPECT_EQ(entriesIn(dir_), 1);
}

namespace {
// The hook is set from the address of a function without arguments, so the path to read and what
// was read pass through these globals.
std::string gPathDuringRename;
std::string gSeenDuringRename;
void peekBeforeRename() {
  std::ifstream in(gPathDuringRename, std::ios::binary);
  // Captures the target's content at the moment the hook runs, or "<missing>" when it cannot be
  // opened at that point.
  gSeenDuringRename = in ? std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()) : "<missing>";
}
}  // namespace

TEST_F(UserPresetFileTest, OldFileStaysReadableUntilTheNewOneTakesItsName) {
  const std::string path = presetsFilePath(dir_.string());
  ASSERT_TRUE(writeUserPresetFile(path, many(1)));
  const std::string before = slurp(path);
  gPathDuringRename = path;
  platform::setReplaceFileBeforeRenameHook(&peekBeforeRename);
  const bool ok = writeUserPresetFile(path, many(2));
  // The hook is cleared at once so later writes in this process never call it.
  platform::setReplaceFileBeforeRenameHook(nullptr);
  ASSERT_TRUE(ok);
  EXPECT_EQ(gSeenDuringRename, before);  // never removed first
  EXPECT_EQ(slurp(path), formatLibraryText(many(2)));
}

TEST_F(UserPresetFileTest, AFifoUnderTheNameReadsAsNoFileAndNeverHangs) {
  const std::string path = presetsFilePath(dir_.string());
  // Opening a FIFO for reading blocks until a writer appears, so a load that opened it like a file
  // would wait forever.
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  // In a child under an alarm, so a hang fails the test instead of stopping the run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::alarm(10);
    std::vector<UserPreset> list = many(2);
    const bool read = loadUserPresetFile(path, list);
    ::_exit(!read && list.empty() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that did not exit normally was killed by a signal, such as the alarm's SIGALRM after
  // 10 s of hanging.
  ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  // A save puts a real file in its place.
  ASSERT_TRUE(writeUserPresetFile(path, many(1)));
  std::vector<UserPreset> back;
  EXPECT_TRUE(loadUserPresetFile(path, back));
  EXPECT_EQ(back.size(), 1u);
}

// Memory files: reading, writing and naming.
#include "mem/MemoryFile.h"

#include "mem/MemoryState.h"

#include "platform/FileReplace.h"
#include "platform/OwnFolders.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "platform/Report.h"
#include "platform/UserFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace quillimore::memfmt {

size_t fileSizeOfVersion(uint32_t version) noexcept
{
    switch (version) {
    case 1: return kFileCartAt;
    case 2: return kFileNameAt;
    case 3: return kFileYours0At;
    case 4: return kFileYours1At;
    case 5: return kFileSize;
    default: return 0;
    }
}

} // namespace quillimore::memfmt

namespace quillimore::mem {

using namespace quillimore::memfmt;

bool loadMemoryFile(const std::string& path, MemoryFileHeader& header, MemoryFileBodyV1& body, MemoryCartV1& cart,
                    MemoryNameV3* name, MemoryYours* yours)
{
    // Never waits on what is not a regular file (a FIFO under the name would hang the host).
    std::string data;
    if (platform::readRegularFile(path, data, kFileSize) != platform::ReadResult::Read)
        return false;
    unsigned char bytes[kFileSize] = {};
    const size_t got = data.size();
    std::memcpy(bytes, data.data(), got);
    if (got < sizeof(MemoryFileHeader))
        return false;

    MemoryFileHeader h;
    std::memcpy(&h, bytes, sizeof h);
    const size_t needed = fileSizeOfVersion(h.version);
    if (h.magic != kFileMagic || needed == 0 || got < needed)
        return false;
    // The parts a version lacks stay zero: bytes was zero-filled and only `got` bytes were read,
    // but a longer file of an older version may carry stray bytes there, so clear them.
    std::memset(bytes + needed, 0, sizeof bytes - needed);

    std::memcpy(&header, &h, sizeof h);
    std::memcpy(&body, bytes + kFileBodyAt, sizeof body);
    std::memcpy(&cart, bytes + kFileCartAt, sizeof cart);
    if (name != nullptr) {
        std::memcpy(name, bytes + kFileNameAt, sizeof *name);
        name->name[sizeof name->name - 1] = '\0';
    }
    if (yours != nullptr)
        std::memcpy(yours, bytes + kFileYours0At, sizeof *yours);
    return true;
}

bool checkMemoryFileValues(MemoryFileBodyV1& body, MemoryCartV1& cart, MemoryYours* yours) noexcept
{
    MemoryState s = defaultState();
    std::memcpy(s.trace, body.trace, sizeof s.trace);
    s.forgetDays = body.forgetDays;
    s.engravePct = body.engravePct;
    s.cart = cart;
    if (yours != nullptr)
        s.yours = *yours;
    sanitizeState(s);
    // Compared as bytes: a NaN never equals itself, and a value the check left alone is
    // bit-for-bit the same.
    const bool same = std::memcmp(s.trace, body.trace, sizeof s.trace) == 0 &&
                      std::memcmp(&s.forgetDays, &body.forgetDays, sizeof(double)) == 0 &&
                      std::memcmp(&s.engravePct, &body.engravePct, sizeof(double)) == 0 &&
                      std::memcmp(&s.cart, &cart, sizeof cart) == 0 &&
                      (yours == nullptr || std::memcmp(&s.yours, yours, sizeof *yours) == 0);
    // Engrave runs from 0 %; what lies below it is no setting at all, which the region's check
    // leaves for its caller to replace. Read from a file it is a repair like any other, so the
    // file is kept aside and said to be, not reset without a word; -1 stands for it.
    const bool engraveBelowRange = s.engravePct < 0.0;
    if (same && !engraveBelowRange)
        return false;
    if (engraveBelowRange)
        s.engravePct = -1.0;
    std::memcpy(body.trace, s.trace, sizeof body.trace);
    body.forgetDays = s.forgetDays;
    body.engravePct = s.engravePct;
    cart = s.cart;
    if (yours != nullptr)
        *yours = s.yours;
    return true;
}

CheckedLoad loadCheckedMemoryFile(const std::string& path, uint64_t now, MemoryFileHeader& header,
                                  MemoryFileBodyV1& body, MemoryCartV1& cart, MemoryNameV3* name, MemoryYours* yours)
{
    MemoryFileHeader h{};
    MemoryFileBodyV1 b{};
    MemoryCartV1 c{};
    MemoryNameV3 n{};
    MemoryYours y{};
    // Whatever another user's folder holds is neither trusted nor moved about.
    if (!platform::ownFoldersUsable(path))
        return CheckedLoad::Refused;
    if (!loadMemoryFile(path, h, b, c, &n, &y)) {
        if (!platform::pathExists(path))
            return CheckedLoad::Missing;
        setAsideUnreadable(path, now, kUnreadableReason);
        return CheckedLoad::Unreadable;
    }
    const bool repaired = checkMemoryFileValues(b, c, &y);
    if (repaired)
        setAsideUnreadable(path, now, "held values the instrument cannot use and was read repaired");
    header = h;
    body = b;
    cart = c;
    if (name != nullptr)
        *name = n;
    if (yours != nullptr)
        *yours = y;
    return repaired ? CheckedLoad::Repaired : CheckedLoad::Read;
}

bool saveMemoryFile(const std::string& dir, const std::string& fileName, const MemoryFileBodyV1& body,
                    const MemoryCartV1& cart, uint64_t savedAt, const MemoryNameV3* name, const MemoryYours* yours)
{
    platform::createFolders(dir);
    unsigned char bytes[kFileSize] = {};
    const MemoryFileHeader header{kFileMagic, kFileVersion, savedAt, quillimore::dsp::kModeCount};
    std::memcpy(bytes, &header, sizeof header);
    std::memcpy(bytes + kFileBodyAt, &body, sizeof body);
    std::memcpy(bytes + kFileCartAt, &cart, sizeof cart);
    if (name != nullptr)
        std::memcpy(bytes + kFileNameAt, name, sizeof *name);
    if (yours != nullptr)
        std::memcpy(bytes + kFileYours0At, yours, sizeof *yours);
    return platform::replaceFile(dir + "/" + fileName, bytes, sizeof bytes);
}

std::string defaultStoreDir() { return platform::userDataFolder(); }

std::string memoriesDir() { return defaultStoreDir() + "/memories"; }

void removeStaleTemporaries(const std::string& storeDir)
{
    platform::removeStaleTemporaries(storeDir);
    platform::removeStaleTemporaries(storeDir + "/memories");
}

std::string memFileName(std::string_view name)
{
    std::string out(name);
    for (char& c : out) {
        if (c == '/' || c == ':' || c == '\\')
            c = '-';
    }
    return out + ".bin";
}

bool setAsideUnreadable(const std::string& path, uint64_t now, const char* why)
{
    // Another user's file in another user's folder is not ours to move (ownFoldersUsable says so).
    if (!platform::ownFoldersUsable(path))
        return false;
    std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    char stamp[32] = "unknown-time";
    if (localtime_r(&t, &local) != nullptr)
        std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string aside = path + ".unreadable-" + stamp;
    if (std::rename(path.c_str(), aside.c_str()) == 0) {
        platform::reportRecovered("aside:" + path);
        platform::report(platform::Severity::Warning,
                         "Quillimore: " + path + " " + why + "; it was kept as " + aside);
        return true;
    }
    if (!platform::pathExists(path))
        return true;
    const int error = errno;
    platform::reportOnce(platform::Severity::Error, "aside:" + path,
                         "Quillimore: " + path + " " + why + ", and it cannot be moved aside (" +
                             std::strerror(error) + "); the memory is not saved over it");
    return false;
}

void reportMemorySave(const std::string& path, bool saved, int error)
{
    const std::string key = "save:" + path;
    if (saved) {
        platform::reportRecovered(key);
        return;
    }
    platform::reportOnce(platform::Severity::Error, key,
                         "Quillimore: the memory cannot be saved to " + path + ": " + std::strerror(error));
}

} // namespace quillimore::mem

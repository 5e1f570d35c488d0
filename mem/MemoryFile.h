// Memory files: "memory.bin" (the live machine memory) and the named memories and backups in
// the "memories" folder, one versioned little-endian format (versions 1 to 5 read, 5 written),
// with the store folder and the rule that turns a memory's name into a file name.
#pragma once

#include "mem/MemoryRecords.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quillimore::memfmt {

inline constexpr uint32_t kFileMagic = 0x5641514D; // 'VAQM': the bytes "MQAV" in file order
inline constexpr uint32_t kFileVersion = 5;
inline constexpr size_t kFileSize = 1576;

struct MemoryFileHeader {
    uint32_t magic;
    uint32_t version;     // written 5; read 1..5
    uint64_t savedAt;     // the memory's updatedAt when saved; forgetting continues from it
    uint64_t traceLength; // written 40; not compared when read
};
static_assert(sizeof(MemoryFileHeader) == 24);
static_assert(offsetof(MemoryFileHeader, magic) == 0);
static_assert(offsetof(MemoryFileHeader, version) == 4);
static_assert(offsetof(MemoryFileHeader, savedAt) == 8);
static_assert(offsetof(MemoryFileHeader, traceLength) == 16);

// Where each part begins in a file, and where a file of each version ends.
inline constexpr size_t kFileBodyAt = 24;
inline constexpr size_t kFileCartAt = kFileBodyAt + sizeof(quillimore::mem::MemoryFileBodyV1); // 360
inline constexpr size_t kFileNameAt = kFileCartAt + sizeof(MemoryCartV1);                     // 1512
inline constexpr size_t kFileYours0At = kFileNameAt + sizeof(MemoryNameV3);                   // 1560
inline constexpr size_t kFileYours1At = kFileYours0At + 8;                                   // 1568
static_assert(kFileCartAt == 360 && kFileNameAt == 1512 && kFileYours0At == 1560 && kFileYours1At == 1568);
static_assert(kFileYours1At + 8 == kFileSize);

// Bytes a file of the given version (1..5) must hold at least.
size_t fileSizeOfVersion(uint32_t version) noexcept;

} // namespace quillimore::memfmt

namespace quillimore::mem {

// Reads a memory file of version 1..5. Parts a version lacks read as zero; bytes after the
// last part are ignored; the name's byte 39 is forced to 0. False on a missing or unreadable
// file, a wrong magic, a version outside 1..5 or a file too short for its version, and then
// no output is touched. name and yours may be null. [main-thread]
bool loadMemoryFile(const std::string& path, memfmt::MemoryFileHeader& header, MemoryFileBodyV1& body,
                    memfmt::MemoryCartV1& cart, memfmt::MemoryNameV3* name, memfmt::MemoryYours* yours);

// Applies the value check a memory gets in the region (sanitizeState) to what a file holds:
// trace and cart weights, Forget and Engrave, the played seconds. True when anything had to
// change; the parts are then changed in place. An Engrave below 0 % counts as a repair and
// reads as -1, for the caller's setting to stand in. yours may be null.
bool checkMemoryFileValues(MemoryFileBodyV1& body, memfmt::MemoryCartV1& cart, memfmt::MemoryYours* yours) noexcept;

enum class CheckedLoad {
    Read,       // read, every value as the instrument would hold it
    Repaired,   // read, with values the check had to change; the file was set aside
    Unreadable, // there, but not a memory file this build reads; set aside (when it could be)
    Missing,    // nothing under the name
    Refused,    // in a folder of the instrument's that another user owns: not read, not moved
};

// Reads path like loadMemoryFile, then applies checkMemoryFileValues. A file that is there but
// cannot be read, or whose values needed repairs, is moved aside (setAsideUnreadable) before
// its memory can be saved over it: nothing of the user's is lost without a copy. The outputs
// are written only for Read and Repaired. now: wall-clock s, for the aside name. A path among
// levels of the instrument's that another user owns is Refused, touching nothing. [main-thread]
CheckedLoad loadCheckedMemoryFile(const std::string& path, uint64_t now, memfmt::MemoryFileHeader& header,
                                  MemoryFileBodyV1& body, memfmt::MemoryCartV1& cart, memfmt::MemoryNameV3* name,
                                  memfmt::MemoryYours* yours);

// Writes a version-5 file (1576 bytes) named fileName in folder dir, creating the folder's
// missing levels. A null name or yours is written as zeros. The old file is replaced in one
// atomic rename once the new one is complete on disk: a failure or a crash at any point leaves
// the old file whole. [main-thread]
bool saveMemoryFile(const std::string& dir, const std::string& fileName, const MemoryFileBodyV1& body,
                    const memfmt::MemoryCartV1& cart, uint64_t savedAt, const memfmt::MemoryNameV3* name,
                    const memfmt::MemoryYours* yours);

// The per-user store folder (the platform's user data folder), asked anew on every call.
std::string defaultStoreDir();

// The store folder followed by "/memories".
std::string memoriesDir();

// The name with every '/', ':' and '\' replaced by '-', followed by ".bin".
std::string memFileName(std::string_view name);

inline constexpr const char* kLiveFileName = "memory.bin";

// Removes the temporaries that saves killed between their write and their rename left in the
// store folder and its "memories" folder; a save in progress in any process is never touched.
void removeStaleTemporaries(const std::string& storeDir);

inline constexpr const char* kUnreadableReason = "could not be read as a memory file";

// Moves a file that exists but cannot be read as a memory file (or whose values needed
// repairs) out of the way, to "<path>.unreadable-<local date and time>", so that the next save
// does not destroy what the user may still want to recover, and says so (platform::report),
// why completing "<path> ...". True when the file is gone from path afterwards. A file among
// levels of the instrument's that another user owns is left where it is (false).
bool setAsideUnreadable(const std::string& path, uint64_t now, const char* why = kUnreadableReason);

// Says once that the memory cannot be saved to path (error: the errno of the failure), however
// often the save is retried, and nothing more until a save there succeeds (saved true).
void reportMemorySave(const std::string& path, bool saved, int error);

} // namespace quillimore::mem

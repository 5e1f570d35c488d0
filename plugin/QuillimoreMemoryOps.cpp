// Quillimore: the editor's memory requests, backups and the list of saved memory files.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "mem/Biography.h"
#include "mem/MemoryFile.h"
#include "platform/Folders.h"
#include "platform/OwnFolders.h"
#include "platform/RegularFile.h"
#include "platform/Report.h"
#include "plugin/Quillimore.h"

namespace quillimore {
namespace {

constexpr int kShippedCount = 9;
constexpr double kInstallMinutes = 8.0;
constexpr int kBackupNumberLimit = 99;
constexpr const char* kMemoryExtension = ".bin";
constexpr size_t kMemoryExtensionLength = 4;

// Name record of a memory set now: at most 39 bytes of UTF-8, cut byte-wise.
memfmt::MemoryNameV3 nameRecord(const std::string& name, uint64_t now) {
    memfmt::MemoryNameV3 record{};
    std::snprintf(record.name, sizeof record.name, "%s", name.c_str());
    record.stamp = now;
    return record;
}

bool isEmptyMemory(const mem::MemoryState& s) {
    if (s.name.name[0] != 0 || s.yours.yours[0] != 0.0) return false;
    return std::none_of(std::begin(s.trace), std::end(s.trace), [](double v) { return v > 1e-12; });
}

// The file system ends a path at its first NUL byte: a name holding one would save, load or
// delete a file of another name (one the list never shows). Such a name is refused.
bool hasNulByte(const std::string& name) { return name.find('\0') != std::string::npos; }

}  // namespace

std::vector<std::string> Quillimore::uiMemoryNames() {
    std::lock_guard<std::mutex> lock(mutex);
    return memoryFileNames;
}

bool Quillimore::serviceMemoryOps(uint64_t now) {
    MemoryRequest request;
    {
        std::lock_guard<std::mutex> lock(mutex);
        request = std::move(memoryRequest);
        memoryRequest = MemoryRequest{};
    }
    if (hasNulByte(request.name)) request.kind = MemoryRequest::kNone;
    bool served = true;
    if (request.kind != MemoryRequest::kNone && machine.isOpen()) {
        const std::string dir = memoriesFolder();
        switch (request.kind) {
            case MemoryRequest::kInstallShipped: served = installShipped(request.index, now); break;
            case MemoryRequest::kSaveLive: served = saveLiveAs(dir, request.name, now); break;
            case MemoryRequest::kLoadFile: served = loadSaved(dir, request.name, now); break;
            case MemoryRequest::kDeleteFile:
                // Never in a folder of another user's, whose files are not the user's to remove.
                if (platform::ownFoldersUsable(dir))
                    std::remove((dir + "/" + mem::memFileName(request.name)).c_str());
                break;
            default: break;
        }
        std::lock_guard<std::mutex> lock(mutex);
        if (served) {
            memoryListStale = true;
        } else if (memoryRequest.kind == MemoryRequest::kNone) {
            memoryRequest = std::move(request);  // waits for the lock; a newer post wins
        }
    }

    bool stale;
    {
        std::lock_guard<std::mutex> lock(mutex);
        stale = memoryListStale;
    }
    if (!stale) return served;
    std::vector<std::string> names;
    for (const std::string& file : platform::listFiles(memoriesFolder())) {
        if (file.size() <= kMemoryExtensionLength) continue;
        if (file.compare(file.size() - kMemoryExtensionLength, kMemoryExtensionLength, kMemoryExtension) != 0) continue;
        names.push_back(file.substr(0, file.size() - kMemoryExtensionLength));
    }
    std::sort(names.begin(), names.end());  // byte order: upper case first, prefixes first
    std::lock_guard<std::mutex> lock(mutex);
    memoryFileNames = std::move(names);
    memoryListStale = false;
    return served;
}

// Each request takes the region lock before it does anything (the backup included), so one
// that has to wait for it can be tried again as a whole on a later tick.

bool Quillimore::installShipped(int32_t index, uint64_t now) {
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(kShippedCount)) return true;
    mem::RegionLock lock(machine.region());
    if (!machine.tryLockWithRetry(lock)) return false;
    backupLiveMemory(now);
    mem::MemoryState live = mem::defaultState();
    if (!machine.readMemory(live)) live = mem::defaultState();

    mem::MemoryState next = mem::defaultState();
    const std::vector<double> stringPcs = dsp::bodyPic(dsp::etendre(dsp::bodies()[0].ratios, dsp::kModeCount));
    synthesizeBiography(kBiographies[index], stringPcs, live.forgetDays, live.engravePct, now, next.trace,
                        next.cart, kInstallMinutes);
    next.name = nameRecord(kBiographies[index].name, now);
    next.forgetDays = 0.0;   // keep the live settings
    next.engravePct = -1.0;
    const bool replaced = machine.replaceMemory(lock, next, now);
    lock.unlock();
    if (replaced) machine.flush(now, true);
    return true;
}

bool Quillimore::saveLiveAs(const std::string& dir, const std::string& name, uint64_t now) {
    if (name.empty()) return true;
    mem::RegionLock lock(machine.region());
    if (!machine.tryLockWithRetry(lock)) return false;
    mem::MemoryState live = mem::defaultState();
    if (!machine.readMemory(live)) return true;
    const memfmt::MemoryNameV3 record = nameRecord(name, now);
    memfmt::MemoryYours yours{};
    yours.yours[0] = live.yours.yours[0];
    const mem::MemoryFileBodyV1 body = mem::bodyOf(live);
    if (!mem::saveMemoryFile(dir, mem::memFileName(name), body, live.cart, live.updatedAt, &record, &yours)) {
        const int error = errno;
        platform::report(platform::Severity::Error, "Quillimore: the memory cannot be saved to " + dir + "/" +
                                                        mem::memFileName(name) + ": " + std::strerror(error));
        return true;
    }
    // The live memory takes the saved name.
    machine.withMachine(lock, now, [&](mem::MemoryState& s) {
        s.name = record;
        s.yours.yours[1] = 0.0;
    });
    return true;
}

bool Quillimore::loadSaved(const std::string& dir, const std::string& name, uint64_t now) {
    mem::RegionLock lock(machine.region());
    if (!machine.tryLockWithRetry(lock)) return false;
    memfmt::MemoryFileHeader header{};
    mem::MemoryFileBodyV1 body{};
    memfmt::MemoryCartV1 cart{};
    if (!mem::loadMemoryFile(dir + "/" + mem::memFileName(name), header, body, cart, nullptr, nullptr)) return true;
    backupLiveMemory(now);
    mem::MemoryState next{};
    std::copy(std::begin(body.trace), std::end(body.trace), next.trace);
    next.forgetDays = body.forgetDays;
    next.engravePct = body.engravePct;
    next.cart = cart;
    next.name = nameRecord(name, now);
    const bool replaced = machine.replaceMemory(lock, next, now);
    lock.unlock();
    if (replaced) machine.flush(now, true);
    return true;
}

void Quillimore::backupLiveMemory(uint64_t now) {
    const std::string dir = memoriesFolder();
    mem::MemoryState live = mem::defaultState();
    if (!machine.readMemory(live)) return;
    live.name.name[sizeof live.name.name - 1] = 0;
    if (isEmptyMemory(live)) return;

    char base[64];
    const std::time_t t = static_cast<std::time_t>(now);
    std::tm local{};
    localtime_r(&t, &local);
    if (std::strftime(base, sizeof base, "Backup %Y-%m-%d %Hh%M", &local) == 0) return;

    std::string chosen = base;
    for (int n = 2; platform::canOpenForReading(dir + "/" + mem::memFileName(chosen)) && n <= kBackupNumberLimit; ++n) {
        chosen = std::string(base) + " (" + std::to_string(n) + ")";
    }
    const mem::MemoryFileBodyV1 body = mem::bodyOf(live);
    // The clear, install or load goes on without it, as the user asked; they hear of it.
    if (!mem::saveMemoryFile(dir, mem::memFileName(chosen), body, live.cart, live.updatedAt, &live.name, &live.yours)) {
        const int error = errno;
        platform::report(platform::Severity::Warning, "Quillimore: no backup of the memory could be saved to " + dir +
                                                          "/" + mem::memFileName(chosen) + ": " + std::strerror(error));
    }
}

}  // namespace quillimore

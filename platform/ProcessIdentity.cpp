// Process identity from /proc/<pid>/stat, with kill(pid, 0) where /proc is not mounted.
#include "platform/ProcessIdentity.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace quillimore::platform {
namespace {

struct StatLine {
    char state = '?';
    uint64_t startTicks = 0;
};

enum class StatResult { Read, NoSuchProcess, Unavailable };

// /proc/<pid>/stat is "pid (comm) S ppid ... starttime ..."; comm may itself hold spaces and
// parentheses, so the fields are counted from the last ')'. The state is the first field after
// it and the start time the twentieth.
StatResult readStat(int32_t pid, StatLine& out)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE* f = std::fopen(path, "re");
    if (f == nullptr)
        return errno == ENOENT ? StatResult::NoSuchProcess : StatResult::Unavailable;
    char line[1024];
    size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    line[n] = '\0';
    const char* close = std::strrchr(line, ')');
    if (close == nullptr)
        return StatResult::Unavailable;
    const char* p = close + 1;
    int field = 0;
    while (*p != '\0') {
        while (*p == ' ')
            ++p;
        if (*p == '\0')
            break;
        if (field == 0)
            out.state = *p;
        if (field == 19) {
            out.startTicks = std::strtoull(p, nullptr, 10);
            return StatResult::Read;
        }
        while (*p != '\0' && *p != ' ')
            ++p;
        ++field;
    }
    return StatResult::Unavailable;
}

bool existsByKill(int32_t pid)
{
    // EPERM: the process exists but belongs to someone else.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

uint64_t makeTag(int32_t pid, uint64_t startTicks)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(pid)) << 32) | (startTicks & 0xffffffffu);
}

} // namespace

int32_t currentProcessId() { return static_cast<int32_t>(::getpid()); }

uint64_t processTag(int32_t pid)
{
    if (pid <= 0)
        return 0;
    StatLine stat;
    switch (readStat(pid, stat)) {
    case StatResult::Read:
        return makeTag(pid, stat.startTicks);
    case StatResult::NoSuchProcess:
        return 0;
    case StatResult::Unavailable:
        return existsByKill(pid) ? makeTag(pid, 0) : 0;
    }
    return 0;
}

uint64_t currentProcessTag()
{
    // Not cached across fork(): a child has another id, so the tag is recomputed when the id
    // differs from the one it was made for.
    static thread_local int32_t cachedPid = 0;
    static thread_local uint64_t cachedTag = 0;
    int32_t pid = currentProcessId();
    if (pid != cachedPid) {
        cachedTag = processTag(pid);
        cachedPid = pid;
    }
    return cachedTag;
}

bool processTagAlive(uint64_t tag)
{
    auto pid = static_cast<int32_t>(tag >> 32);
    if (pid <= 0)
        return false;
    StatLine stat;
    switch (readStat(pid, stat)) {
    case StatResult::Read:
        // A zombie ('Z') or a dying task ('X') will never release anything again.
        if (stat.state == 'Z' || stat.state == 'X')
            return false;
        if ((tag & 0xffffffffu) != 0 && (stat.startTicks & 0xffffffffu) != (tag & 0xffffffffu))
            return false;
        return true;
    case StatResult::NoSuchProcess:
        return false;
    case StatResult::Unavailable:
        return existsByKill(pid);
    }
    return false;
}

} // namespace quillimore::platform

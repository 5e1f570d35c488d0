// Report: standard error or a sink, and the once-per-failure memory.
#include "platform/Report.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <set>

namespace quillimore::platform {
namespace {

std::atomic<ReportSink> gSink{nullptr};

std::mutex& failingMutex()
{
    static std::mutex m;
    return m;
}

std::set<std::string>& failing()
{
    static std::set<std::string> keys;
    return keys;
}

} // namespace

void report(Severity severity, const std::string& message)
{
    if (ReportSink sink = gSink.load()) {
        sink(severity, message.c_str());
        return;
    }
    // One fprintf per line, so lines of several threads or processes do not interleave.
    std::fprintf(stderr, "%s\n", message.c_str());
    std::fflush(stderr);
}

void setReportSink(ReportSink sink) { gSink.store(sink); }

void reportOnce(Severity severity, const std::string& key, const std::string& message)
{
    {
        std::lock_guard<std::mutex> lock(failingMutex());
        if (!failing().insert(key).second)
            return;
    }
    report(severity, message);
}

void reportRecovered(const std::string& key)
{
    std::lock_guard<std::mutex> lock(failingMutex());
    failing().erase(key);
}

} // namespace quillimore::platform

// ClapHostLog: a module-wide list of the joined hosts' logs, and the report sink over it.
#include "framework/clap/ClapHostLog.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "abi/clap/Clap.h"
#include "platform/Report.h"

namespace iplug {
namespace {

using Joined = std::pair<const clap_host*, const clap_host_log*>;

std::mutex& joinedMutex() {
  static std::mutex m;
  return m;
}

std::vector<Joined>& joined() {
  static std::vector<Joined> list;
  return list;
}

// [any-thread] The host's log is thread-safe; the list's lock is held across the call so that a
// host leaving on another thread cannot be called after it left.
void toHostLog(quillimore::platform::Severity severity, const char* message) {
  std::lock_guard<std::mutex> lock(joinedMutex());
  if (joined().empty()) return;
  const auto [host, log] = joined().front();
  log->log(host, severity == quillimore::platform::Severity::Error ? CLAP_LOG_ERROR : CLAP_LOG_WARNING, message);
}

}  // namespace

void clapHostLogJoin(const clap_host* host) {
  if (host == nullptr || host->get_extension == nullptr) return;
  const auto* log = static_cast<const clap_host_log*>(host->get_extension(host, CLAP_EXT_LOG));
  if (log == nullptr || log->log == nullptr) return;
  std::lock_guard<std::mutex> lock(joinedMutex());
  joined().emplace_back(host, log);
  quillimore::platform::setReportSink(&toHostLog);
}

void clapHostLogLeave(const clap_host* host) {
  std::lock_guard<std::mutex> lock(joinedMutex());
  auto& list = joined();
  // One entry per join: an instance leaves with its own entry, another instance of the same
  // host keeps its own.
  const auto it = std::find_if(list.begin(), list.end(), [host](const Joined& j) { return j.first == host; });
  if (it != list.end()) list.erase(it);
  if (list.empty()) quillimore::platform::setReportSink(nullptr);
}

}  // namespace iplug

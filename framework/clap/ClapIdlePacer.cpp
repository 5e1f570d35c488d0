// The fallback idle source for hosts without timer support: a thread that asks the host for a
// main-thread callback every 20 ms.
#include "framework/clap/ClapIdlePacer.h"

#include <chrono>

#include "abi/clap/Host.h"

namespace iplug {

void ClapIdlePacer::start(const clap_host* host, int periodMs) {
  if (thread_.joinable() || host == nullptr || host->request_callback == nullptr) return;
  {
    std::lock_guard<std::mutex> hold(wakeLock_);
    stopping_ = false;
  }
  outstanding_.store(false);
  thread_ = std::thread([this, host, periodMs] { loop(host, periodMs); });
}

void ClapIdlePacer::stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> hold(wakeLock_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void ClapIdlePacer::loop(const clap_host* host, int periodMs) {
  std::unique_lock<std::mutex> wait(wakeLock_);
  for (;;) {
    if (wake_.wait_for(wait, std::chrono::milliseconds(periodMs), [this] { return stopping_; }))
      return;
    // request_callback is [thread-safe]; the host calls on_main_thread later.
    if (!outstanding_.exchange(true, std::memory_order_acq_rel)) host->request_callback(host);
  }
}

}  // namespace iplug

// The fallback idle source for hosts without timer support: a thread that asks the host for a
// main-thread callback every 20 ms.
#pragma once

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

struct clap_host;

namespace iplug {

// The idle tick itself always runs on the host's main thread (in on_main_thread); this thread
// only asks for it, with at most one request outstanding so a busy host is not flooded.
class ClapIdlePacer {
 public:
  ~ClapIdlePacer() { stop(); }

  // [main-thread] Starts asking every periodMs milliseconds.
  void start(const clap_host* host, int periodMs);
  // [main-thread] Stops and joins the thread; harmless when not started.
  void stop();
  // [main-thread] The host answered: the next request may go out.
  void answered() { outstanding_.store(false, std::memory_order_release); }
  bool running() const { return thread_.joinable(); }

 private:
  void loop(const clap_host* host, int periodMs);

  std::thread thread_;
  std::mutex wakeLock_;
  std::condition_variable wake_;
  bool stopping_ = false;  // under wakeLock_
  std::atomic<bool> outstanding_{false};
};

}  // namespace iplug

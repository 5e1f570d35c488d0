// The timer-support extension: the host calls the plug-in back on its main thread periodically.
#pragma once

#include "abi/clap/Version.h"

struct clap_plugin;
struct clap_host;

inline constexpr char CLAP_EXT_TIMER_SUPPORT[] = "clap.timer-support";

struct clap_plugin_timer_support {
  void (*on_timer)(const clap_plugin* plugin, clap_id timer_id);  // [main-thread]
};
static_assert(sizeof(clap_plugin_timer_support) == 8);

struct clap_host_timer_support {
  // [main-thread]; the host may round the period.
  bool (*register_timer)(const clap_host* host, std::uint32_t period_ms, clap_id* timer_id);
  bool (*unregister_timer)(const clap_host* host, clap_id timer_id);  // [main-thread]
};
static_assert(sizeof(clap_host_timer_support) == 16);

// The log extension a host may offer: the plug-in hands it messages to show or keep.
#pragma once

#include <cstdint>

struct clap_host;

inline constexpr char CLAP_EXT_LOG[] = "clap.log";

using clap_log_severity = std::int32_t;
enum : clap_log_severity {
  CLAP_LOG_DEBUG = 0,
  CLAP_LOG_INFO = 1,
  CLAP_LOG_WARNING = 2,
  CLAP_LOG_ERROR = 3,
  CLAP_LOG_FATAL = 4,
  CLAP_LOG_HOST_MISBEHAVING = 5,
  CLAP_LOG_PLUGIN_MISBEHAVING = 6,
};

struct clap_host_log {
  // [thread-safe]
  void (*log)(const clap_host* host, clap_log_severity severity, const char* msg);
};
static_assert(sizeof(clap_host_log) == 8);

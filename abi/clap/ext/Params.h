// The params extension: parameter descriptions, values in plain units, text conversion and
// the flush call; plus the host side used to ask for a flush.
#pragma once

#include "abi/clap/Version.h"

struct clap_plugin;
struct clap_host;
struct clap_input_events;
struct clap_output_events;

inline constexpr char CLAP_EXT_PARAMS[] = "clap.params";

// These are bits of clap_param_info.flags and combine with OR; the gaps between bits 5 and 10 and
// between 10 and 15 belong to no flag declared here.
enum : std::uint32_t {
  CLAP_PARAM_IS_STEPPED = 1u << 0,
  CLAP_PARAM_IS_PERIODIC = 1u << 1,
  CLAP_PARAM_IS_HIDDEN = 1u << 2,
  CLAP_PARAM_IS_READONLY = 1u << 3,
  CLAP_PARAM_IS_BYPASS = 1u << 4,
  CLAP_PARAM_IS_AUTOMATABLE = 1u << 5,
  CLAP_PARAM_IS_MODULATABLE = 1u << 10,
  CLAP_PARAM_REQUIRES_PROCESS = 1u << 15,
  CLAP_PARAM_IS_ENUM = 1u << 16,
};

// 1320 bytes: id and flags fill 8, the cookie pointer ends at 16, name at 272 and module at 1296.
// The three 8-aligned doubles then reach 1320, so no padding is needed anywhere.
struct clap_param_info {
  clap_id id;
  std::uint32_t flags;
  // The cookie is opaque to the host, which echoes the same pointer back in
  // clap_event_param_value.cookie.
  void* cookie;
  char name[CLAP_NAME_SIZE];
  char module[CLAP_PATH_SIZE];
  // min_value, max_value and default_value use the same plain units as
  // clap_event_param_value.value.
  double min_value;
  double max_value;
  double default_value;
};
static_assert(sizeof(clap_param_info) == 1320);

struct clap_plugin_params {
  std::uint32_t (*count)(const clap_plugin* plugin);  // [main-thread]
  bool (*get_info)(const clap_plugin* plugin, std::uint32_t param_index,
                   clap_param_info* info);  // [main-thread]
  bool (*get_value)(const clap_plugin* plugin, clap_id param_id, double* value);  // [main-thread]
  bool (*value_to_text)(const clap_plugin* plugin, clap_id param_id, double value,
                        char* display, std::uint32_t size);  // [main-thread]
  bool (*text_to_value)(const clap_plugin* plugin, clap_id param_id, const char* display,
                        double* value);  // [main-thread]
  // [active ? audio-thread : main-thread]; never while process runs.
  void (*flush)(const clap_plugin* plugin, const clap_input_events* in,
                const clap_output_events* out);
};
static_assert(sizeof(clap_plugin_params) == 48);

// These are the flags for clap_host_params.rescan, ORed together; for example VALUES|TEXT is 3.
enum : std::uint32_t {
  CLAP_PARAM_RESCAN_VALUES = 1u << 0,
  CLAP_PARAM_RESCAN_TEXT = 1u << 1,
  CLAP_PARAM_RESCAN_INFO = 1u << 2,
  CLAP_PARAM_RESCAN_ALL = 1u << 3,
};

struct clap_host_params {
  void (*rescan)(const clap_host* host, std::uint32_t flags);                       // [main-thread]
  void (*clear)(const clap_host* host, clap_id param_id, std::uint32_t flags);      // [main-thread]
  void (*request_flush)(const clap_host* host);  // [thread-safe, !audio-thread]
};
static_assert(sizeof(clap_host_params) == 24);

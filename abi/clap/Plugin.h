// The plug-in descriptor and the plug-in record through which a host drives one instance.
#pragma once

#include "abi/clap/Version.h"

struct clap_host;
struct clap_process;

struct clap_plugin_descriptor {
  clap_version_t clap_version;
  const char* id;           // reverse-domain text, unique per plug-in
  const char* name;
  const char* vendor;
  const char* url;
  const char* manual_url;
  const char* support_url;
  const char* version;
  const char* description;
  const char* const* features;  // null-terminated array
};
static_assert(sizeof(clap_plugin_descriptor) == 88);

enum clap_process_status : std::int32_t {
  CLAP_PROCESS_ERROR = 0,
  CLAP_PROCESS_CONTINUE = 1,
  CLAP_PROCESS_CONTINUE_IF_NOT_QUIET = 2,
  CLAP_PROCESS_TAIL = 3,
  CLAP_PROCESS_SLEEP = 4,
};

// Threads as the host promises them: [main-thread] for init, destroy, activate, deactivate,
// get_extension may be [thread-safe], on_main_thread; [audio-thread] for start_processing,
// stop_processing, reset and process.
struct clap_plugin {
  const clap_plugin_descriptor* desc;
  void* plugin_data;
  bool (*init)(const clap_plugin* plugin);
  void (*destroy)(const clap_plugin* plugin);
  bool (*activate)(const clap_plugin* plugin, double sample_rate, std::uint32_t min_frames_count,
                   std::uint32_t max_frames_count);
  void (*deactivate)(const clap_plugin* plugin);
  bool (*start_processing)(const clap_plugin* plugin);
  void (*stop_processing)(const clap_plugin* plugin);
  void (*reset)(const clap_plugin* plugin);
  std::int32_t (*process)(const clap_plugin* plugin, const clap_process* process);
  const void* (*get_extension)(const clap_plugin* plugin, const char* id);
  void (*on_main_thread)(const clap_plugin* plugin);
};
static_assert(sizeof(clap_plugin) == 96);

// Feature texts used in a descriptor.
inline constexpr char CLAP_PLUGIN_FEATURE_INSTRUMENT[] = "instrument";
inline constexpr char CLAP_PLUGIN_FEATURE_SYNTHESIZER[] = "synthesizer";

// The module's exported entry record: version, init/deinit and the factory lookup.
#pragma once

#include "abi/clap/Version.h"

// init and deinit run on one host thread (normally the main one); get_factory is [thread-safe].
struct clap_plugin_entry {
  clap_version_t clap_version;
  bool (*init)(const char* plugin_path);
  void (*deinit)();
  const void* (*get_factory)(const char* factory_id);
};
static_assert(sizeof(clap_plugin_entry) == 40);

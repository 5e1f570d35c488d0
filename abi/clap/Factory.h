// The plug-in factory record a module hands out under the id "clap.plugin-factory".
#pragma once

#include <cstdint>

struct clap_host;
struct clap_plugin;
struct clap_plugin_descriptor;

inline constexpr char CLAP_PLUGIN_FACTORY_ID[] = "clap.plugin-factory";

// Every function is [thread-safe].
struct clap_plugin_factory {
  std::uint32_t (*get_plugin_count)(const clap_plugin_factory* factory);
  const clap_plugin_descriptor* (*get_plugin_descriptor)(const clap_plugin_factory* factory,
                                                         std::uint32_t index);
  const clap_plugin* (*create_plugin)(const clap_plugin_factory* factory, const clap_host* host,
                                      const char* plugin_id);
};
static_assert(sizeof(clap_plugin_factory) == 24);

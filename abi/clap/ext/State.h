// The state extension: the plug-in writes and reads its whole state through host streams.
#pragma once

struct clap_plugin;
struct clap_host;
struct clap_istream;
struct clap_ostream;

inline constexpr char CLAP_EXT_STATE[] = "clap.state";

struct clap_plugin_state {
  bool (*save)(const clap_plugin* plugin, const clap_ostream* stream);  // [main-thread]
  bool (*load)(const clap_plugin* plugin, const clap_istream* stream);  // [main-thread]
};
static_assert(sizeof(clap_plugin_state) == 16);

struct clap_host_state {
  void (*mark_dirty)(const clap_host* host);  // [main-thread]
};
static_assert(sizeof(clap_host_state) == 8);

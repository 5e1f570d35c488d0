// The host record a plug-in receives at creation: identity texts and the thread-safe requests.
#pragma once

#include "abi/clap/Version.h"

struct clap_host {
  clap_version_t clap_version;
  void* host_data;
  const char* name;
  const char* vendor;
  const char* url;
  const char* version;
  // [thread-safe]; null when the host lacks the extension.
  const void* (*get_extension)(const clap_host* host, const char* extension_id);
  // [thread-safe] all three.
  void (*request_restart)(const clap_host* host);
  void (*request_process)(const clap_host* host);
  void (*request_callback)(const clap_host* host);  // host answers with plugin->on_main_thread
};
static_assert(sizeof(clap_host) == 88);

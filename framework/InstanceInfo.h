// InstanceInfo: what a wrapper hands a new instance besides its configuration.
#pragma once

namespace iplug {

// Empty for VST3. The CLAP wrapper fills both with its descriptor and host records
// (const clap_plugin_descriptor* and const clap_host*), kept untyped so this layer needs no ABI.
struct InstanceInfo {
  const void* descriptor = nullptr;
  const void* host = nullptr;
};

}  // namespace iplug

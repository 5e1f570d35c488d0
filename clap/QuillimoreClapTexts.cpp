// Quillimore's CLAP descriptor.
#include "clap/ClapModuleInfo.h"

namespace quillimore {

namespace {
// The descriptor's feature list, terminated by null.
const char* const clap_features[] = {"instrument", "synthesizer", nullptr};
}  // namespace

const clap_plugin_descriptor& clapPluginDescriptor() {
  static const clap_plugin_descriptor descriptor{
      CLAP_VERSION_DECLARED,
      "com.vemoaudio.quillimore",
      "Quillimore",
      "VemoAudio",
      "",
      "",
      "",
      "1.0.0",
      "The modal synth that remembers - what you play engraves the instrument",
      clap_features,
  };
  return descriptor;
}

}  // namespace quillimore

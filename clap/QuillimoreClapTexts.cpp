// The texts of Quillimore's CLAP descriptor.
#include "clap/ClapModuleInfo.h"

namespace quillimore {

namespace {
// The descriptor's feature list, terminated by null.
const char* const clap_features[] = {"instrument", "synthesizer", nullptr};
}  // namespace

const ClapPluginTexts& clapPluginTexts() {
  static const ClapPluginTexts texts{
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
  return texts;
}

}  // namespace quillimore

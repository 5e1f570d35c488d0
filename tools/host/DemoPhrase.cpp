// DemoPhrase: fixed notes.
#include "tools/host/DemoPhrase.h"

namespace qhost {

// Each entry is start and duration in seconds, pitch, and velocity 0..1; the notes sharing a start
// at 4.0 and at 6.0 sound together.
std::vector<PhraseNote> demoPhrase() {
  return {
      {0.0, 0.9, 60, 0.8f},  {0.5, 0.9, 67, 0.7f},  {1.0, 0.9, 64, 0.75f}, {1.5, 1.4, 72, 0.6f},
      {2.5, 0.9, 62, 0.8f},  {3.0, 0.9, 69, 0.7f},  {3.5, 0.9, 65, 0.7f},  {4.0, 1.9, 74, 0.55f},
      {4.0, 2.5, 48, 0.6f},  {5.5, 0.5, 67, 0.9f},  {6.0, 1.5, 60, 0.7f},  {6.0, 1.5, 64, 0.6f},
  };
}

}  // namespace qhost

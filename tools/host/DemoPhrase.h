// DemoPhrase: the short built-in phrase the host renders when no MIDI file is given.
#pragma once

#include <vector>

namespace qhost {

struct PhraseNote {
  double start;     // seconds
  double duration;  // seconds
  int pitch;
  float velocity;  // 0..1
};

// A few bars of intervals, so a memory-wearing instrument has something to engrave.
std::vector<PhraseNote> demoPhrase();

}  // namespace qhost

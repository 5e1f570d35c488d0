// RenderOptions: how a host command renders a MIDI timeline through a plug-in, whatever its API.
#pragma once

namespace qhost {

struct RenderOptions {
  double sampleRate = 48000;
  int block = 512;
  double seconds = 0;  // 0: the timeline's length plus two seconds of tail
  int buses = 1;       // 1..3 stereo output buses; all are collected
  bool use64 = false;
};

}  // namespace qhost

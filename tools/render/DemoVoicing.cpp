// DemoVoicing: bodies, exciters and decays per channel.
#include "tools/render/DemoVoicing.h"

namespace quillimore::render {
namespace {

// Exciters 0..3 are the noise kinds (Breath, Mallet, Bow, Grain); 4 and 5 the oscillators.
dsp::VoiceParams voicing(int body, int exciter, double decay)
{
    dsp::VoiceParams p;
    p.body = body;
    p.oscillator = exciter >= 4 ? exciter - 3 : 0;
    p.noiseKind = exciter < 4 ? exciter : 2;
    p.bodyDecay = decay;
    return p;
}

} // namespace

dsp::VoiceParams demoVoicing(int channel)
{
    switch (channel) {
    case 1:
        return voicing(0, 2, 223);  // String, Bow
    case 2:
        return voicing(10, 1, 600);  // Tine, Mallet
    case 3: {
        dsp::VoiceParams pipe = voicing(5, 0, 300);  // Open pipe, Breath
        pipe.attackMs = 80;
        return pipe;
    }
    default:
        return voicing(2, 1, 900);  // Bell, Mallet
    }
}

void demoTrace(double (&trace)[dsp::kModeCount])
{
    // String modes 3, 6, 12 (fifths) and 2, 4, 8 (octaves) carry the most ink.
    for (int m = 0; m < dsp::kModeCount; ++m) trace[m] = 0.0;
    for (int m : {2, 5, 11, 23}) trace[m] = 4.0;
    for (int m : {1, 3, 7, 15}) trace[m] = 2.0;
}

} // namespace quillimore::render

// DemoPhrase: a short phrase across a few bodies and exciters.
#include "DemoPhrase.h"

#include <array>
#include <cmath>

namespace quillimore::render {
namespace {

dsp::VoiceParams voicing(int body, int exciter, double decay)
{
    dsp::VoiceParams p;
    p.body = body;
    p.oscillator = exciter >= 4 ? exciter - 3 : 0;
    p.noiseKind = exciter < 4 ? exciter : 2;
    p.bodyDecay = decay;
    return p;
}

std::array<DemoNote, 14> buildPhrase()
{
    const dsp::VoiceParams bell = voicing(2, 1, 900);   // Bell, Mallet
    const dsp::VoiceParams string = voicing(0, 2, 223); // String, Bow
    const dsp::VoiceParams tine = voicing(10, 1, 600);  // Tine, Mallet
    dsp::VoiceParams pipe = voicing(5, 0, 300);         // Open pipe, Breath
    pipe.attackMs = 80;
    return {{
        {0.00, 0.40, 60, 100, bell},   {0.45, 0.40, 67, 90, bell},    {0.90, 0.40, 72, 110, bell},
        {1.35, 0.80, 64, 80, bell},    {0.00, 2.20, 48, 70, string},  {2.30, 1.60, 43, 75, string},
        {2.30, 1.60, 55, 60, pipe},    {2.40, 0.20, 79, 100, tine},   {2.70, 0.20, 76, 90, tine},
        {3.00, 0.20, 74, 95, tine},    {3.30, 0.60, 71, 100, tine},   {4.20, 1.80, 36, 90, string},
        {4.20, 1.80, 60, 70, pipe},    {4.25, 1.20, 84, 80, bell},
    }};
}

} // namespace

std::span<const DemoNote> demoPhrase()
{
    static const std::array<DemoNote, 14> phrase = buildPhrase();
    return phrase;
}

void demoTrace(double (&trace)[dsp::kModeCount])
{
    // String modes 3, 6, 12 (fifths) and 2, 4, 8 (octaves) carry the most ink.
    for (int m = 0; m < dsp::kModeCount; ++m) trace[m] = 0.0;
    for (int m : {2, 5, 11, 23}) trace[m] = 4.0;
    for (int m : {1, 3, 7, 15}) trace[m] = 2.0;
}

} // namespace quillimore::render

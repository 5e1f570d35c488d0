// EngineRender: the engine driven call by call from the block schedule.
#include "tools/render/EngineRender.h"

#include "dsp/QuillimoreEngine.h"
#include "tools/render-common/BlockSchedule.h"
#include "tools/render/DemoVoicing.h"

#include <memory>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

namespace quillimore::render {
namespace {

// The mix the demo is heard with: all 16 voices, a short delay and a medium room.
constexpr int kVoices = 16;
constexpr double kDelayMs = 340.0;
constexpr double kDelayMix = 0.18;
constexpr double kVerbSize = 0.5;
constexpr double kVerbMix = 0.24;
constexpr double kLevelDb = 10.0;
constexpr double kDamper = 0.3;  // release rate of a note-off, 0..1

// Like the plug-in's block processing: flush denormals to zero, mask every FP exception; the
// caller's settings come back when the render ends.
class FloatModeScope {
public:
#if defined(__x86_64__) || defined(__i386__)
    FloatModeScope() : saved_(_mm_getcsr()) { _mm_setcsr(saved_ | 0x9f80); }
    ~FloatModeScope() { _mm_setcsr(saved_); }

private:
    unsigned saved_;
#endif
};

} // namespace

RenderResult renderThroughEngine(const MidiSequence& sequence, const RenderSpec& spec, AudioSink& sink)
{
    auto engine = std::make_unique<dsp::QuillimoreEngine>();
    engine->prepare(spec.rate);
    demoTrace(engine->trace);
    engine->traceStamp = 1;

    const auto block = static_cast<std::size_t>(spec.block);
    std::vector<double> left(block), right(block);
    BlockSchedule schedule(sequence, spec.rate, spec.frames, spec.block, 1 << 30, CallOrder::kAsGiven);
    FloatModeScope floatMode;
    BlockSchedule::Call call;
    while (schedule.next(call)) {
        for (std::size_t i = call.first; i < call.first + call.count; ++i) {
            const MidiEvent& e = sequence.events[i];
            if (e.isNoteOn())
                engine->noteOn(e.data1, e.data2, demoVoicing(e.channel()), kVoices);
            else if (e.isNoteOff())
                engine->noteOff(e.data1, kDamper);
        }
        engine->process(left.data(), right.data(), call.frames, kVoices, kDelayMs, kDelayMix, kVerbSize, kVerbMix,
                        kLevelDb);
        if (!sink.write(left.data(), right.data(), call.frames))
            return RenderResult::failure("the rendered audio could not be written");
    }
    return RenderResult::success();
}

} // namespace quillimore::render

// Vst3Render: a VST3 bundle driven through our host library, in the order a host calls it.
#include "tools/render/ModuleRender.h"

#include "abi/vst3/MidiMapping.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"
#include "tools/render-common/BlockSchedule.h"
#include "tools/render/IdlePacer.h"

#include <array>
#include <optional>
#include <vector>

namespace quillimore::render {
namespace {

// Below the host library's list capacities (512 events, 64 points per parameter).
constexpr int kMaxEventsPerCall = 64;

// Which parameter stands for each controller number (0..127, then channel pressure 128, pitch
// bend 129, program change 130) on each channel, as the module's MIDI mapping answers.
class ControllerParams {
public:
    explicit ControllerParams(vst::IEditController* controller)
    {
        void* obj = nullptr;
        if (controller == nullptr ||
            controller->queryInterface(vst::IMidiMapping::iid.bytes, &obj) != vst::kResultOk || obj == nullptr)
            return;
        auto* mapping = static_cast<vst::IMidiMapping*>(obj);
        for (int ch = 0; ch < 16; ++ch) {
            for (int ctrl = 0; ctrl < kNumbers; ++ctrl) {
                vst::ParamID id = 0;
                if (mapping->getMidiControllerAssignment(0, static_cast<vst::int16>(ch), static_cast<vst::int16>(ctrl),
                                                         id) == vst::kResultTrue)
                    ids_[static_cast<std::size_t>(ch)][static_cast<std::size_t>(ctrl)] = id;
            }
        }
        mapping->release();
    }

    std::optional<vst::ParamID> find(int channel, int number) const
    {
        return ids_[static_cast<std::size_t>(channel & 15)][static_cast<std::size_t>(number)];
    }

    // Every mapped parameter once.
    template <class Fn>
    void forEach(Fn&& fn) const
    {
        for (const auto& channel : ids_)
            for (const auto& id : channel)
                if (id) fn(*id);
    }

private:
    static constexpr int kNumbers = vst::kCtrlProgramChange + 1;
    std::array<std::array<std::optional<vst::ParamID>, kNumbers>, 16> ids_{};
};

// One message as the host hands it: a note event, or a point on a mapped parameter's queue.
void deliver(const MidiEvent& e, const ControllerParams& params, qhost::Vst3Instance& inst)
{
    const int ch = e.channel();
    auto toParam = [&](int number, double normalized) {
        if (const auto id = params.find(ch, number)) inst.parameterChanges().add(*id, 0, normalized);
    };
    if (e.isNoteOn()) {
        inst.events().noteOn(0, ch, e.data1, static_cast<float>(e.data2 / 127.0));
        return;
    }
    if (e.isNoteOff()) {
        inst.events().noteOff(0, ch, e.data1);
        return;
    }
    switch (e.kind()) {
    case 10:
        inst.events().polyPressure(0, ch, e.data1, static_cast<float>(e.data2 / 127.0));
        break;
    case 11:
        toParam(e.data1, e.data2 / 127.0);
        break;
    case 12:
        toParam(vst::kCtrlProgramChange, e.data1 / 127.0);
        break;
    case 13:
        toParam(vst::kAfterTouch, e.data1 / 127.0);
        break;
    case 14:
        toParam(vst::kPitchBend, ((e.data2 << 7) | e.data1) / 16383.0);
        break;
    default:
        break;
    }
}

} // namespace

RenderResult renderThroughVst3(const std::string& bundlePath, const MidiSequence& sequence, const RenderSpec& spec,
                               AudioSink& sink)
{
    // The context outlives the module: the factory may keep it until the module is unloaded.
    qhost::HostApplication app("quillimore-render", /*offerRunLoop=*/true);
    std::string error;
    auto module = qhost::Vst3Module::load(bundlePath, error);
    if (!module) return RenderResult::failure("cannot load " + bundlePath + ": " + error);
    int classIndex = -1;
    for (std::size_t i = 0; i < module->classes().size(); ++i) {
        if (module->classes()[i].category == "Audio Module Class") {
            classIndex = static_cast<int>(i);
            break;
        }
    }
    if (classIndex < 0) return RenderResult::failure(bundlePath + " holds no audio module class");
    // Hosts hand the factory their context first; it is how a module finds a run loop for its
    // idle tick without an editor.
    if (module->factory3() != nullptr) module->factory3()->setHostContext(&app);

    RenderResult result = RenderResult::success();
    {
        auto inst = qhost::Vst3Instance::create(*module, classIndex, error);
        if (!inst) return RenderResult::failure("cannot create an instance of " + bundlePath + ": " + error);
        if (!inst->initialize(&app)) return RenderResult::failure("the instance refused to initialise");
        if (!inst->useOutputBuses(1)) return RenderResult::failure("the instance refused one stereo output");
        inst->reserveFrames(spec.block);
        if (!inst->setup(spec.rate, spec.block, /*use64=*/false))
            return RenderResult::failure("the instance refused " + std::to_string(spec.rate) + " Hz, " +
                                         std::to_string(spec.block) + "-frame blocks");
        if (!inst->start()) return RenderResult::failure("the instance refused to start processing");

        const ControllerParams params(inst->controller());
        IdlePacer pacer([&app] { app.runLoop().fireTimers(); });
        BlockSchedule schedule(sequence, spec.rate, spec.frames, spec.block, kMaxEventsPerCall,
                               CallOrder::kControllersFirst);
        // As a host starting playback, first tell the instrument where its controllers stand, in
        // a call of no frames: a mapped parameter's first value after the instance is made is
        // taken as that and played as nothing, so a pedal or a program change at the file's very
        // start is then a message.
        params.forEach([&](vst::ParamID id) { inst->parameterChanges().add(id, 0, inst->getParamNormalized(id)); });
        if (const vst::tresult r = inst->process(0); r != vst::kResultOk)
            result = RenderResult::failure("the instance's process call failed (result " + std::to_string(r) + ")");
        std::vector<double> left(static_cast<std::size_t>(spec.block)), right(left.size());
        BlockSchedule::Call call;
        while (result.ok && schedule.next(call)) {
            for (std::size_t i = call.first; i < call.first + call.count; ++i)
                deliver(sequence.events[i], params, *inst);
            const vst::tresult r = inst->process(call.frames);
            if (r != vst::kResultOk) {
                result = RenderResult::failure("the instance's process call failed (result " + std::to_string(r) + ")");
                break;
            }
            for (int f = 0; f < call.frames; ++f) {
                left[static_cast<std::size_t>(f)] = inst->out(0, 0, f);
                right[static_cast<std::size_t>(f)] = inst->out(0, 1, f);
            }
            if (!sink.write(left.data(), right.data(), call.frames))
                result = RenderResult::failure("the rendered audio could not be written");
            pacer.poll();
        }
        inst->stop();
        pacer.settle();
    }  // terminate and release before the module goes
    return result;
}

} // namespace quillimore::render

// ClapRender: a CLAP module driven through our CLAP host library, in the order a host calls it.
#include "tools/render/ModuleRender.h"

#include "tools/clap-host/ClapEventList.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/render-common/BlockSchedule.h"
#include "tools/render/IdlePacer.h"

#include <vector>

namespace quillimore::render {
namespace {

// The event list grows as needed; this only bounds one call's list.
constexpr int kMaxEventsPerCall = 1024;

} // namespace

// Loads the module, initialises its entry and takes the factory's first plug-in. It then creates,
// activates and starts one instance, and walks the block schedule. Each call fills an event list,
// processes, checks for two output channels of the call's length and hands them to the sink.
// Processing is stopped and the pacer settled whether the loop ended normally or not.
RenderResult renderThroughClap(const std::string& modulePath, const MidiSequence& sequence, const RenderSpec& spec,
                               AudioSink& sink)
{
    using host::ClapEventList;
    using host::ClapInstance;
    using host::ClapModuleFile;

    std::string error;
    auto module = ClapModuleFile::load(modulePath, &error);
    if (!module) return RenderResult::failure("cannot load " + modulePath + ": " + error);
    if (!module->init()) return RenderResult::failure("the entry of " + modulePath + " refused to initialise");
    const clap_plugin_factory* factory = module->factory();
    if (factory == nullptr || factory->get_plugin_count(factory) == 0)
        return RenderResult::failure(modulePath + " offers no plug-in");
    // Only index 0 is used, even when the factory offers several plug-ins.
    const clap_plugin_descriptor* descriptor = factory->get_plugin_descriptor(factory, 0);
    if (descriptor == nullptr || descriptor->id == nullptr)
        return RenderResult::failure(modulePath + " describes no plug-in");

    RenderResult result = RenderResult::success();
    {
        host::ClapHostOptions options;
        options.name = "quillimore-render";
        auto inst = ClapInstance::create(factory, descriptor->id, options);
        if (!inst || !inst->init())
            return RenderResult::failure(std::string("cannot create an instance of ") + descriptor->id);
        // The default port configuration: one stereo output.
        if (!inst->activate(spec.rate, 1, static_cast<std::uint32_t>(spec.block)))
            return RenderResult::failure("the instance refused " + std::to_string(spec.rate) + " Hz, " +
                                         std::to_string(spec.block) + "-frame blocks");
        if (!inst->startProcessing()) return RenderResult::failure("the instance refused to start processing");

        ClapInstance* plugin = inst.get();
        // The callback holds a raw pointer to the instance. The pacer is declared after `inst`, so
        // it is destroyed before the instance it calls into.
        IdlePacer pacer([plugin] {
            plugin->fireTimers();
            plugin->pumpMainThread();
        });
        // kMaxEventsPerCall bounds the `count` of each call. `first` and `count` index straight
        // into `sequence.events`.
        BlockSchedule schedule(sequence, spec.rate, spec.frames, spec.block, kMaxEventsPerCall, CallOrder::kAsGiven);
        ClapEventList events;
        BlockSchedule::Call call;
        while (result.ok && schedule.next(call)) {
            events.clear();
            for (std::size_t i = call.first; i < call.first + call.count; ++i) {
                const MidiEvent& e = sequence.events[i];
                events.midi(0, e.status, e.data1, e.data2);
            }
            // Only CLAP_PROCESS_ERROR ends the render. Any other status the instance returns lets
            // it go on.
            if (inst->process(static_cast<std::uint32_t>(call.frames), events) == CLAP_PROCESS_ERROR) {
                result = RenderResult::failure("the instance's process call failed");
                break;
            }
            const std::vector<double> left = inst->output(0, 0), right = inst->output(0, 1);
            // Checked on every call, because a call's frame count can be shorter than a full
            // block.
            if (left.size() != static_cast<std::size_t>(call.frames) || right.size() != left.size()) {
                result = RenderResult::failure("the instance has no stereo output");
                break;
            }
            // No break here: the pacer still polls once, then the `result.ok` test ends the loop.
            if (!sink.write(left.data(), right.data(), call.frames))
                result = RenderResult::failure("the rendered audio could not be written");
            pacer.poll();
        }
        // Reached after every loop exit, so an instance that started processing is always stopped
        // before the scope destroys it.
        inst->stopProcessing();
        pacer.settle();
    }  // deactivated and destroyed before the module's deinit
    return result;
}

} // namespace quillimore::render

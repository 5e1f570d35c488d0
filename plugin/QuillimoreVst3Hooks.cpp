// Quillimore: the VST3-only hooks - the host's track name and the bypass reset after a restore.
#if defined(QUILLIMORE_VST3)

#include "plugin/Quillimore.h"

namespace quillimore {

vst::tresult Quillimore::setChannelContextInfos(vst::IAttributeList* list) {
    const vst::tresult result = iplug::IPlugVST3::setChannelContextInfos(list);
    WDL_String name;
    GetTrackName(name);
    // An empty name (a host clearing the channel) keeps the one received before.
    if (name.GetLength() > 0) {
        std::lock_guard<std::mutex> lock(mutex);
        hostTrackName = name.Get();
    }
    return result;
}

vst::tresult Quillimore::setState(vst::IBStream* state) {
    const vst::tresult result = iplug::IPlugVST3::setState(state);
    // A project saved while bypassed always comes back playing.
    SetBypassed(false);
    return result;
}

}  // namespace quillimore

#endif  // QUILLIMORE_VST3

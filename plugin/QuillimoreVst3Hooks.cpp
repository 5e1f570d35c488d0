// Quillimore: the VST3-only hook - the host's track name. The bypass flag the wrapper keeps
// behind the state comes back as it was saved: hosts and validators restore a project and expect
// the bypass parameter to read what it read when they saved.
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

}  // namespace quillimore

#endif  // QUILLIMORE_VST3

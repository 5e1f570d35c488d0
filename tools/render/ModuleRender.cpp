// ModuleRender: the choice of format by the path's ending.
#include "tools/render/ModuleRender.h"

#include <algorithm>
#include <cctype>

namespace quillimore::render {
namespace {

// Compares from the back, lowercasing only the characters of `text`, so `ending` must already be
// lowercase; "Synth.VST3" matches ".vst3". The cast to unsigned char keeps tolower defined for
// bytes above 127.
bool endsWith(const std::string& text, const std::string& ending)
{
    if (text.size() < ending.size()) return false;
    return std::equal(ending.rbegin(), ending.rend(), text.rbegin(), [](char e, char t) {
        return e == std::tolower(static_cast<unsigned char>(t));
    });
}

} // namespace

ModuleFormat moduleFormatOf(const std::string& path)
{
    // Trailing slashes are trimmed, but at least one character is kept, so "Synth.vst3/" is judged
    // as "Synth.vst3" and "/" stays "/".
    std::string p = path;
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    if (endsWith(p, ".vst3")) return ModuleFormat::kVst3;
    if (endsWith(p, ".clap")) return ModuleFormat::kClap;
    return ModuleFormat::kUnknown;
}

RenderResult renderThroughModule(const std::string& path, const MidiSequence& sequence, const RenderSpec& spec,
                                 AudioSink& sink)
{
    switch (moduleFormatOf(path)) {
    case ModuleFormat::kVst3: {
        // The VST3 path gets the same trimmed form that the format was chosen by.
        std::string bundle = path;
        while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
        return renderThroughVst3(bundle, sequence, spec, sink);
    }
    case ModuleFormat::kClap:
        return renderThroughClap(path, sequence, spec, sink);
    case ModuleFormat::kUnknown:
        break;
    }
    // kUnknown breaks out of the switch and ends here.
    return RenderResult::failure(path + " is neither a .vst3 bundle nor a .clap file");
}

} // namespace quillimore::render

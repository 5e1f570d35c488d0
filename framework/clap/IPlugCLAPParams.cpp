// IPlugCLAP: the params extension. Values cross in plain units (each parameter's own range);
// integer and enumerated parameters are stepped.
#include <cstdio>

#include "framework/clap/ClapGuard.h"
#include "framework/clap/ClapParamText.h"
#include "framework/clap/IPlugCLAP.h"

namespace iplug {

// Each parameter's id is its index, so ids run 0 to NParams()-1 and the cookie stays null. An
// index past the end, or a null info, gives false and leaves info untouched. Every parameter is
// flagged as needing process to apply its value. The name and group are copied with snprintf,
// which cuts long texts to the fixed buffers. Min, max and default are in the parameter's plain
// units.
bool IPlugCLAP::paramInfo(std::uint32_t index, clap_param_info* info) const {
  const IParam* param = index < static_cast<std::uint32_t>(NParams())
                            ? GetParam(static_cast<int>(index))
                            : nullptr;
  if (info == nullptr || param == nullptr) return false;
  *info = clap_param_info{};
  info->id = index;
  info->flags = CLAP_PARAM_REQUIRES_PROCESS;
  if (param->GetCanAutomate()) info->flags |= CLAP_PARAM_IS_AUTOMATABLE;
  if (param->GetStepped()) info->flags |= CLAP_PARAM_IS_STEPPED;
  // An enum is flagged as stepped even when GetStepped() is false, because the host must see whole
  // values to pick an entry.
  if (param->Type() == IParam::kTypeEnum) info->flags |= CLAP_PARAM_IS_STEPPED | CLAP_PARAM_IS_ENUM;
  info->cookie = nullptr;
  std::snprintf(info->name, sizeof(info->name), "%s", param->GetName());
  std::snprintf(info->module, sizeof(info->module), "%s", param->GetGroup());
  info->min_value = param->GetMin();
  info->max_value = param->GetMax();
  info->default_value = param->GetDefault();
  return true;
}

// This can run on the main thread while inactive, or on the audio thread between process calls.
void IPlugCLAP::paramsFlush(const clap_input_events* in, const clap_output_events* out) noexcept {
  // Only parameter values travel in a flush; notes wait for process.
  applyInputEvents(in, false);
  // Host values are applied first and the editor's queued edits go out second, so both happen
  // within one flush.
  sendQueuedEdits(out);
}

const clap_plugin_params IPlugCLAP::kParams = {
    [](const clap_plugin* p) {
      // Because id equals index, this count also bounds every id that get_value, value_to_text and
      // text_to_value accept.
      return clapGuarded(0u, [&] { return static_cast<std::uint32_t>(from(p)->NParams()); });
    },
    [](const clap_plugin* p, std::uint32_t index, clap_param_info* info) {
      return clapGuarded(false, [&] { return from(p)->paramInfo(index, info); });
    },
    [](const clap_plugin* p, clap_id id, double* value) {
      // The value is the parameter's current plain value, such as 440.0 for a frequency, not a
      // normalized 0..1 value.
      return clapGuarded(false, [&] {
        const IParam* param = id < static_cast<clap_id>(from(p)->NParams())
                                  ? from(p)->GetParam(static_cast<int>(id))
                                  : nullptr;
        if (param == nullptr || value == nullptr) return false;
        *value = param->Value();
        return true;
      });
    },
    [](const clap_plugin* p, clap_id id, double value, char* display, std::uint32_t size) {
      return clapGuarded(false, [&] {
        const IParam* param = id < static_cast<clap_id>(from(p)->NParams())
                                  ? from(p)->GetParam(static_cast<int>(id))
                                  : nullptr;
        // The same bound as get_value. An unknown id or a failed conversion gives false, and the
        // host then shows its own text.
        return param != nullptr && clapValueToText(*param, value, display, size);
      });
    },
    [](const clap_plugin* p, clap_id id, const char* display, double* value) {
      return clapGuarded(false, [&] {
        const IParam* param = id < static_cast<clap_id>(from(p)->NParams())
                                  ? from(p)->GetParam(static_cast<int>(id))
                                  : nullptr;
        if (param == nullptr || value == nullptr) return false;
        // If the text does not parse, *value is left unchanged and the call gives false.
        const std::optional<double> v = clapTextToValue(*param, display);
        if (!v) return false;
        *value = *v;
        return true;
      });
    },
    [](const clap_plugin* p, const clap_input_events* in, const clap_output_events* out) {
      // No clapGuarded wrapper is needed here: paramsFlush is noexcept, so nothing it throws can
      // cross into the host.
      from(p)->paramsFlush(in, out);
    },
};

}  // namespace iplug

// Vst3Controller: the controller face: parameter list, conversions and host handler.
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <cmath>

#include "framework/vst3/IPlugVST3.h"
#include "framework/vst3/MidiControllerMap.h"

namespace iplug {

namespace {

// These names follow the slot order of kControllers in MidiControllerMap, so m % kPerChannel names
// the controller that idAt(m) maps.
constexpr const char* kControllerNames[] = {"Sustain", "All Notes Off", "Channel Pressure", "Program Change"};

}  // namespace

// Every reference and lifecycle call goes to the owner, so the controller face and the component
// share one object and one count.
vst::tresult Vst3Controller::queryInterface(const vst::TUID iid, void** obj) { return owner_.queryInterface(iid, obj); }
vst::uint32 Vst3Controller::addRef() { return owner_.addRef(); }
vst::uint32 Vst3Controller::release() { return owner_.release(); }
vst::tresult Vst3Controller::initialize(vst::FUnknown* context) { return owner_.initialize(context); }
vst::tresult Vst3Controller::terminate() { return owner_.terminate(); }

// One object in simple mode: the component's state already came through the component.
vst::tresult Vst3Controller::setComponentState(vst::IBStream*) { return vst::kResultOk; }
// No controller-side state is read or written; success lets the host carry on.
vst::tresult Vst3Controller::setState(vst::IBStream*) { return vst::kResultOk; }
vst::tresult Vst3Controller::getState(vst::IBStream*) { return vst::kResultOk; }

vst::int32 Vst3Controller::getParameterCount() { return owner_.hostParameterCount(); }

vst::tresult Vst3Controller::getParameterInfo(vst::int32 paramIndex, vst::ParameterInfo& info) {
  // Zeroing leaves every field a branch does not set empty or zero, such as the units of the
  // bypass and MIDI entries.
  std::memset(&info, 0, sizeof info);
  const int nParams = owner_.NParams();
  if (paramIndex < 0 || paramIndex >= owner_.hostParameterCount()) return vst::kInvalidArgument;
  if (paramIndex < nParams) {
    const IParam& p = *owner_.GetParam(paramIndex);
    info.id = static_cast<vst::ParamID>(paramIndex);
    vst::toUtf16(p.GetName(), info.title, 128);
    vst::toUtf16(p.GetName(), info.shortTitle, 128);
    vst::toUtf16(p.GetLabel(), info.units, 128);
    // A discrete parameter reports its rounded range as its step count: an integer from 0 to 10
    // has a range of 10 and so 10 steps. A continuous parameter reports 0.
    const bool discrete = p.Type() == IParam::kTypeInt || p.Type() == IParam::kTypeEnum || p.Type() == IParam::kTypeBool;
    info.stepCount = discrete ? static_cast<vst::int32>(std::lround(p.GetRange())) : 0;
    info.defaultNormalizedValue = p.GetDefault(true);
    info.flags = p.GetCanAutomate() ? vst::ParameterInfo::kCanAutomate : 0;
    if (p.Type() == IParam::kTypeEnum) info.flags |= vst::ParameterInfo::kIsList;
    return vst::kResultOk;
  }
  if (paramIndex == nParams) {
    info.id = kBypassParam;
    vst::toUtf16("Bypass", info.title, 128);
    vst::toUtf16("Bypass", info.shortTitle, 128);
    info.stepCount = 1;
    info.flags = vst::ParameterInfo::kCanAutomate | vst::ParameterInfo::kIsBypass;
    return vst::kResultOk;
  }
  // Index layout: with 5 plug-in parameters, index 5 is bypass and index 6 gives m = 0, "Sustain
  // Ch 1"; index 11 gives m = 5, "All Notes Off Ch 2".
  const int m = paramIndex - nParams - 1;
  info.id = MidiControllerMap::idAt(m);
  char title[64];
  std::snprintf(title, sizeof title, "%s Ch %d", kControllerNames[m % MidiControllerMap::kPerChannel],
                m / MidiControllerMap::kPerChannel + 1);
  vst::toUtf16(title, info.title, 128);
  vst::toUtf16(title, info.shortTitle, 128);
  // 127 steps give 128 values, one for each value of a MIDI data byte.
  info.stepCount = 127;
  // Hidden keeps these out of the host's parameter lists, while automation can still reach them.
  info.flags = vst::ParameterInfo::kCanAutomate | vst::ParameterInfo::kIsHidden;
  return vst::kResultOk;
}

vst::tresult Vst3Controller::getParamStringByValue(vst::ParamID id, vst::ParamValue valueNormalized, vst::String128 string) {
  if (!string) return vst::kInvalidArgument;
  WDL_String text;
  // A plug-in parameter's id is its index. Checking that GetParam found it and that the id is
  // below NParams sends the bypass and MIDI ids to the branches below.
  if (const IParam* p = owner_.GetParam(static_cast<int>(id)); p && id < static_cast<vst::ParamID>(owner_.NParams())) {
    p->GetDisplay(valueNormalized, true, text);
  } else if (id == kBypassParam) {
    text.Set(valueNormalized >= 0.5 ? "on" : "off");
  } else {
    int channel = 0, controller = 0;
    if (!MidiControllerMap::decode(id, channel, controller)) return vst::kInvalidArgument;
    text.SetFormatted(16, "%d", IMidiMsg::unitToByte(valueNormalized));
  }
  vst::toUtf16(text.Get(), string, 128);
  return vst::kResultOk;
}

vst::tresult Vst3Controller::getParamValueByString(vst::ParamID id, vst::TChar* string, vst::ParamValue& valueNormalized) {
  if (!string) return vst::kInvalidArgument;
  char utf8[512];
  // 512 bytes hold 128 UTF-16 units converted at up to three UTF-8 bytes each.
  vst::toUtf8(string, 128, utf8, sizeof utf8);
  if (const IParam* p = owner_.GetParam(static_cast<int>(id)); p && id < static_cast<vst::ParamID>(owner_.NParams())) {
    valueNormalized = p->ToNormalized(p->StringToValue(utf8));
    return vst::kResultOk;
  }
  // Only plug-in parameters parse text; bypass and MIDI ids report kResultFalse.
  return vst::kResultFalse;
}

vst::ParamValue Vst3Controller::normalizedParamToPlain(vst::ParamID id, vst::ParamValue valueNormalized) {
  if (const IParam* p = owner_.GetParam(static_cast<int>(id)); p && id < static_cast<vst::ParamID>(owner_.NParams())) {
    return p->FromNormalized(valueNormalized);
  }
  // Ids other than plug-in parameters have no plain scale, so the value passes through unchanged.
  return valueNormalized;
}

vst::ParamValue Vst3Controller::plainParamToNormalized(vst::ParamID id, vst::ParamValue plainValue) {
  if (const IParam* p = owner_.GetParam(static_cast<int>(id)); p && id < static_cast<vst::ParamID>(owner_.NParams())) {
    return p->ToNormalized(plainValue);
  }
  return plainValue;
}

vst::ParamValue Vst3Controller::getParamNormalized(vst::ParamID id) {
  if (const IParam* p = owner_.GetParam(static_cast<int>(id)); p && id < static_cast<vst::ParamID>(owner_.NParams())) {
    return p->GetNormalized();
  }
  if (id == kBypassParam) return owner_.GetBypassed() ? 1. : 0.;
  // A MIDI id reports the value last stored for it by setParamNormalized.
  return owner_.midiParamStanding(id);
}

vst::tresult Vst3Controller::setParamNormalized(vst::ParamID id, vst::ParamValue value) {
  if (IParam* p = owner_.GetParam(static_cast<int>(id)); p && id < static_cast<vst::ParamID>(owner_.NParams())) {
    const double before = p->Value();
    p->SetNormalized(value);
    // Hosts echo values they already hold (after a restore, say): only a real change is a change.
    if (p->Value() != before) {
      owner_.OnParamChange(static_cast<int>(id), kHost, -1);
      owner_.OnParamChangeUI(static_cast<int>(id), kHost);
    }
    return vst::kResultOk;
  }
  if (id == kBypassParam) {
    // The 0.5 threshold matches the on/off text that getParamStringByValue shows.
    owner_.SetBypassed(value >= 0.5);
    return vst::kResultOk;
  }
  // Unmapped ids are turned away here, so only mapped ids ever have a stored value.
  if (MidiControllerMap::indexOf(id) < 0) return vst::kInvalidArgument;
  // A host restoring its project hands the saved value here too: kept, never played.
  owner_.setMidiParamStanding(id, value);
  return vst::kResultOk;
}

vst::tresult Vst3Controller::setComponentHandler(vst::IComponentHandler* handler) {
  owner_.setComponentHandler(handler);
  return vst::kResultOk;
}

vst::IPlugView* Vst3Controller::createView(vst::FIDString name) { return owner_.createView(name); }

}  // namespace iplug

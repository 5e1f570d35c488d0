// EditController: the controller interface, its parameter record and the host's handlers.
#pragma once

#include "abi/vst3/BStream.h"
#include "abi/vst3/PluginBase.h"

namespace vst {

// IPlugView is declared only so that createView can return a pointer to it.
class IPlugView;

// 792 bytes: the three String128 fields take 768, and defaultNormalizedValue lands on an 8-aligned
// offset, so the record carries no padding.
struct ParameterInfo {
  enum ParameterFlags : int32 {
    kNoFlags = 0,
    kCanAutomate = 1,
    kIsReadOnly = 2,
    kIsWrapAround = 4,
    kIsList = 8,
    kIsHidden = 16,
    kIsProgramChange = 1 << 15,
    kIsBypass = 1 << 16,
  };
  ParamID id;
  String128 title;
  String128 shortTitle;
  String128 units;
  // A stepCount of 0 means a continuous parameter; a positive count gives stepCount+1 discrete
  // values.
  int32 stepCount;
  // Normalized values run from 0 to 1; normalizedParamToPlain and plainParamToNormalized convert
  // to and from plain units.
  ParamValue defaultNormalizedValue;
  int32 unitId;
  int32 flags;
};

static_assert(sizeof(ParameterInfo) == 792);

// Flags for IComponentHandler::restartComponent.
enum RestartFlags : int32 {
  // These bits are ORed into one restartComponent call; for example
  // kParamValuesChanged|kLatencyChanged is 12.
  kReloadComponent = 1 << 0,
  kIoChanged = 1 << 1,
  kParamValuesChanged = 1 << 2,
  kLatencyChanged = 1 << 3,
  kParamTitlesChanged = 1 << 4,
  kMidiCCAssignmentChanged = 1 << 5,
};

class IComponentHandler : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6);
  // One edit is a series of performEdit calls framed by beginEdit and endEdit for the same id.
  virtual tresult beginEdit(ParamID id) = 0;
  virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
  virtual tresult endEdit(ParamID id) = 0;
  virtual tresult restartComponent(int32 flags) = 0;
};

class IComponentHandler2 : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC);
  virtual tresult setDirty(TBool state) = 0;
  virtual tresult requestOpenEditor(FIDString name) = 0;
  // startGroupEdit and finishGroupEdit bracket several parameters' edits as one group.
  virtual tresult startGroupEdit() = 0;
  virtual tresult finishGroupEdit() = 0;
};

class IEditController : public IPluginBase {
 public:
  static constexpr Uid iid = Uid::fromWords(0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E);
  virtual tresult setComponentState(IBStream* state) = 0;
  virtual tresult setState(IBStream* state) = 0;
  virtual tresult getState(IBStream* state) = 0;
  virtual int32 getParameterCount() = 0;
  virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
  // String128 is a fixed array, so the text is written into the caller's buffer.
  virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
  virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
  virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
  virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
  virtual ParamValue getParamNormalized(ParamID id) = 0;
  virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;
  // The controller reports its edits to the host through the handler given here.
  virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
  virtual IPlugView* createView(FIDString name) = 0;
};

// Name of the only view we create.
inline constexpr const char* kEditorViewName = "editor";

}  // namespace vst

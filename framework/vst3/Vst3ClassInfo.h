// Vst3ClassInfo: what a plug-in module tells the framework's VST3 factory about its one class.
#pragma once

#include <cstdint>

#include "framework/InstanceInfo.h"

namespace iplug {

class IPlugVST3;

struct Vst3ClassInfo {
  // Factory record.
  const char* vendor = "";
  const char* url = "";
  const char* email = "";
  // Class record. The id is four 32-bit words, laid out most significant byte first.
  uint32_t classIdWords[4] = {0, 0, 0, 0};
  const char* name = "";
  const char* category = "Audio Module Class";
  const char* subCategories = "";
  const char* classVendor = "";
  const char* version = "";
  const char* sdkVersion = "";
  int32_t cardinality = 0x7FFFFFFF;
  uint32_t classFlags = 2;  // component and controller are one object
  // Constructs one instance (through MakePlug, under the construction lock). May throw.
  IPlugVST3* (*create)(const InstanceInfo& info) = nullptr;
};

// Defined once by each VST3 plug-in module.
const Vst3ClassInfo& vst3ClassInfo();

}  // namespace iplug

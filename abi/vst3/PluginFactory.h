// PluginFactory: the module's factory interfaces (versions 1 to 3) and their class records.
#pragma once

#include "abi/vst3/FUnknown.h"

namespace vst {

// The field sizes add up to the asserted 452 bytes: 64 + 256 + 128 for the three texts plus 4 for
// flags, which holds a combination of the FactoryFlags bits.
struct PFactoryInfo {
  enum FactoryFlags : int32 { kNoFlags = 0, kClassesDiscardable = 1, kLicenseCheck = 2, kComponentNonDiscardable = 8, kUnicode = 16 };
  char8 vendor[64];
  char8 url[256];
  char8 email[128];
  int32 flags;
};

// kManyInstances is the largest int32 value, one value cardinality can take. The record is 16 + 4
// + 32 + 64 = 116 bytes.
struct PClassInfo {
  enum : int32 { kManyInstances = 0x7FFFFFFF };
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
};

// Adds class flags, subcategories, vendor and both versions to the PClassInfo fields, all texts
// still char8: 116 + 4 + 128 + 3 × 64 = 440 bytes.
struct PClassInfo2 {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char8 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char8 vendor[64];
  char8 version[64];
  char8 sdkVersion[64];
};

// Name, vendor and the two versions are char16, so they take 128 bytes each and are filled with
// toUtf16; category and subCategories stay char8 for copyAscii. This gives 16 + 4 + 32 + 128 + 4 +
// 128 + 3 × 128 = 696 bytes.
struct PClassInfoW {
  TUID cid;
  int32 cardinality;
  char8 category[32];
  char16 name[64];
  uint32 classFlags;
  char8 subCategories[128];
  char16 vendor[64];
  char16 version[64];
  char16 sdkVersion[64];
};

// Component class flags.
enum ComponentFlags : uint32 { kDistributable = 1, kSimpleModeSupported = 2 };

// These asserts fix the layouts the host reads across the module boundary; a changed field or
// padding stops the build.
static_assert(sizeof(PFactoryInfo) == 452);
static_assert(sizeof(PClassInfo) == 116);
static_assert(sizeof(PClassInfo2) == 440);
static_assert(sizeof(PClassInfoW) == 696);

class IPluginFactory : public FUnknown {
 public:
  static constexpr Uid iid = Uid::fromWords(0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F);
  virtual tresult getFactoryInfo(PFactoryInfo* info) = 0;
  virtual int32 countClasses() = 0;
  virtual tresult getClassInfo(int32 index, PClassInfo* info) = 0;
  virtual tresult createInstance(FIDString cid, FIDString iid, void** obj) = 0;
};

// Each factory version extends the one before and has its own iid, so one object can answer for
// all three.
class IPluginFactory2 : public IPluginFactory {
 public:
  static constexpr Uid iid = Uid::fromWords(0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB);
  virtual tresult getClassInfo2(int32 index, PClassInfo2* info) = 0;
};

class IPluginFactory3 : public IPluginFactory2 {
 public:
  static constexpr Uid iid = Uid::fromWords(0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931);
  // Fills the wide-character record for the same index that getClassInfo and getClassInfo2 use.
  virtual tresult getClassInfoUnicode(int32 index, PClassInfoW* info) = 0;
  // [main-thread] The host's context; on Linux it may offer a run loop.
  virtual tresult setHostContext(FUnknown* context) = 0;
};

// The module export that hands out the factory.
using GetFactoryProc = IPluginFactory* (*)();

}  // namespace vst

// Vst3ModuleEntry: the module's three exports. Linked into each VST3 module (object library),
// never into a static library, so the exports cannot be dropped by the linker.
#include <atomic>
#include <mutex>

#include "framework/IdleService.h"
#include "framework/vst3/Vst3Factory.h"

namespace {

std::mutex gEntryLock;
int gEntryCount = 0;  // under gEntryLock: nested ModuleEntry calls not yet matched

}  // namespace

extern "C" {

__attribute__((visibility("default"))) vst::IPluginFactory* GetPluginFactory() {
  iplug::Vst3Factory& factory = iplug::Vst3Factory::instance();
  factory.addRef();
  return &factory;
}

// Linux entry: counted; only the last exit tears the module's services down.
__attribute__((visibility("default"))) bool ModuleEntry(void*) {
  std::lock_guard<std::mutex> hold(gEntryLock);
  ++gEntryCount;
  return true;
}

__attribute__((visibility("default"))) bool ModuleExit() {
  std::lock_guard<std::mutex> hold(gEntryLock);
  if (gEntryCount <= 0) return false;
  if (--gEntryCount == 0) {
    try {
      iplug::Vst3Factory::instance().releaseHostContext();
      iplug::IdleService::instance().shutdown();
    } catch (...) {
    }
  }
  return true;
}

}  // extern "C"

// The CLAP module entry: the exported entry and factory records, the one plug-in descriptor
// and the creation path. Compiled into each .clap module.
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "abi/clap/Clap.h"
#include "clap/ClapModuleInfo.h"
#include "framework/clap/IPlugCLAP.h"

namespace {

// Hosts may call init and deinit more than once, nested (a scanner inside the host process),
// and may keep instances alive past the last deinit. The descriptor is therefore counted: it is
// built by the first init, handed out while any init is outstanding, and freed only when the
// last deinit has come and no instance that points at it lives any more.
std::mutex gEntryLock;
int gInitCount = 0;        // under gEntryLock
int gLiveInstances = 0;    // under gEntryLock
std::string gPluginPath;   // the path given to init; kept, never read
// No module handle is kept: a Linux shared object has no library entry point handing one over,
// and nothing would read it.
std::unique_ptr<clap_plugin_descriptor> gPluginDesc;  // the descriptor, or null
// A descriptor outlived by its instances after the last deinit; a new init takes it back.
std::unique_ptr<clap_plugin_descriptor> gRetiredDesc;

std::unique_ptr<clap_plugin_descriptor> buildDescriptor() {
  return std::make_unique<clap_plugin_descriptor>(quillimore::clapPluginDescriptor());
}

// [main-thread] An instance was deleted by its host.
void instanceGone() {
  std::lock_guard<std::mutex> hold(gEntryLock);
  if (gLiveInstances > 0) --gLiveInstances;
  if (gLiveInstances == 0 && gInitCount == 0) gRetiredDesc.reset();
}

bool clap_init(const char* plugin_path) {
  try {
    std::lock_guard<std::mutex> hold(gEntryLock);
    if (gInitCount == 0) {
      gPluginPath = plugin_path != nullptr ? plugin_path : "";
      gPluginDesc = gRetiredDesc ? std::move(gRetiredDesc) : buildDescriptor();
    }
    ++gInitCount;
    return true;
  } catch (...) {
    return false;
  }
}

void clap_deinit() {
  std::lock_guard<std::mutex> hold(gEntryLock);
  if (gInitCount == 0) return;  // unbalanced deinit: nothing to undo
  if (--gInitCount > 0) return;
  gPluginPath.clear();
  if (gLiveInstances > 0)
    gRetiredDesc = std::move(gPluginDesc);
  else
    gPluginDesc.reset();
}

std::uint32_t clap_get_plugin_count(const clap_plugin_factory*) { return 1; }

const clap_plugin_descriptor* clap_get_plugin_descriptor(const clap_plugin_factory*,
                                                         std::uint32_t index) {
  std::lock_guard<std::mutex> hold(gEntryLock);
  return index == 0 ? gPluginDesc.get() : nullptr;
}

const clap_plugin* clap_create_plugin(const clap_plugin_factory*, const clap_host* host,
                                      const char* plugin_id) {
  if (host == nullptr || plugin_id == nullptr || !clapVersionIsCompatible(host->clap_version))
    return nullptr;
  const clap_plugin_descriptor* desc = nullptr;
  {
    std::lock_guard<std::mutex> hold(gEntryLock);
    // No descriptor before init (or after the last deinit): nothing can be created.
    if (!gPluginDesc || std::strcmp(plugin_id, gPluginDesc->id) != 0) return nullptr;
    desc = gPluginDesc.get();
    ++gLiveInstances;  // counted before construction, so a deinit meanwhile keeps desc alive
  }
  iplug::IPlugCLAP* plug = nullptr;
  try {
    plug = quillimore::createClapPlug(iplug::InstanceInfo{desc, host});
  } catch (...) {
    plug = nullptr;
  }
  if (plug == nullptr) {
    instanceGone();
    return nullptr;
  }
  plug->setOnDestroyed(&instanceGone);
  return plug->clapPlugin();
}

const void* clap_get_factory(const char* factory_id);

}  // namespace

// The only two symbols the module exports.
extern "C" __attribute__((visibility("default"))) const clap_plugin_factory clap_factory = {
    &clap_get_plugin_count,
    &clap_get_plugin_descriptor,
    &clap_create_plugin,
};

extern "C" __attribute__((visibility("default"))) const clap_plugin_entry clap_entry = {
    CLAP_VERSION_DECLARED,
    &clap_init,
    &clap_deinit,
    &clap_get_factory,
};

namespace {

const void* clap_get_factory(const char* factory_id) {
  if (factory_id == nullptr || std::strcmp(factory_id, CLAP_PLUGIN_FACTORY_ID) != 0) return nullptr;
  return &clap_factory;
}

}  // namespace

// A loaded .clap file: the shared object, its exported entry and the plug-in factory.
#include "tools/clap-host/ClapModuleFile.h"

#include <dlfcn.h>

#include <cstdlib>

namespace quillimore::host {

std::unique_ptr<ClapModuleFile> ClapModuleFile::load(const std::string& path, std::string* error) {
  std::unique_ptr<ClapModuleFile> module(new ClapModuleFile());
  // RTLD_LOCAL: two modules in one process must not see each other's symbols.
  module->handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module->handle_ == nullptr) {
    // dlerror() gives the loader's reason for the failed dlopen.
    if (error) *error = dlerror();
    return nullptr;
  }
  module->path_ = path;
  module->entry_ = static_cast<const clap_plugin_entry*>(dlsym(module->handle_, "clap_entry"));
  // Returning null destroys the module: inits_ is still 0, so the destructor only closes the
  // handle.
  if (module->entry_ == nullptr) {
    if (error) *error = "no clap_entry in " + path;
    return nullptr;
  }
  if (!clapVersionIsCompatible(module->entry_->clap_version)) {
    if (error) *error = "incompatible CLAP version in " + path;
    return nullptr;
  }
  return module;
}

ClapModuleFile::~ClapModuleFile() {
  while (inits_ > 0) deinit();
  if (handle_ != nullptr) dlclose(handle_);
}

bool ClapModuleFile::init() {
  // Only a successful init is counted, so a failed one is never matched with a deinit.
  if (!entry_->init(path_.c_str())) return false;
  ++inits_;
  return true;
}

void ClapModuleFile::deinit() {
  // Calls past the count do nothing and never reach the entry.
  if (inits_ == 0) return;
  entry_->deinit();
  --inits_;
}

const clap_plugin_factory* ClapModuleFile::factory() const {
  return static_cast<const clap_plugin_factory*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

void* ClapModuleFile::symbol(const char* name) const { return dlsym(handle_, name); }

}  // namespace quillimore::host

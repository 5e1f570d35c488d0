// A loaded .clap file: the shared object, its exported entry and the plug-in factory.
#pragma once

#include <memory>
#include <string>

#include "abi/clap/Clap.h"

namespace quillimore::host {

// [main-thread] Loads the module as a CLAP host does: dlopen, the entry record, init with the
// module's path. The destructor calls deinit once for every init it made, then unloads.
class ClapModuleFile {
 public:
  // Null with a reason in error when the file cannot be loaded or has no usable entry.
  static std::unique_ptr<ClapModuleFile> load(const std::string& path, std::string* error);
  ~ClapModuleFile();

  ClapModuleFile(const ClapModuleFile&) = delete;
  ClapModuleFile& operator=(const ClapModuleFile&) = delete;

  const clap_plugin_entry& entry() const { return *entry_; }
  const std::string& path() const { return path_; }

  // Raw entry calls, counted so the destructor balances them.
  bool init();
  void deinit();
  int initCount() const { return inits_; }

  // "clap.plugin-factory" through get_factory; null when the module does not answer.
  const clap_plugin_factory* factory() const;
  // A symbol of the module (tests look at the exported data records).
  void* symbol(const char* name) const;

 private:
  ClapModuleFile() = default;
  void* handle_ = nullptr;
  const clap_plugin_entry* entry_ = nullptr;
  std::string path_;
  int inits_ = 0;
};

}  // namespace quillimore::host

// Vst3Module: a VST3 bundle loaded the way a Linux host loads it (dlopen of
// <bundle>/Contents/x86_64-linux/<Name>.so, ModuleEntry, GetPluginFactory) and its class records.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "abi/vst3/PluginFactory.h"

namespace qhost {

struct Vst3ClassRecord {
  std::string cidHex;  // 32 upper-case hex digits, byte order as delivered
  vst::TUID cid{};
  std::string category;
  std::string name;
  int cardinality = 0;
  // From version 2 / Unicode records (empty when the factory lacks them).
  unsigned classFlags = 0;
  std::string subCategories;
  std::string vendor;
  std::string version;
  std::string sdkVersion;
  std::string nameW;  // the Unicode record's name, as UTF-8
};

class Vst3Module {
 public:
  // Loads the bundle; on failure returns null and sets error.
  static std::unique_ptr<Vst3Module> load(const std::string& bundlePath, std::string& error);
  ~Vst3Module();
  Vst3Module(const Vst3Module&) = delete;
  Vst3Module& operator=(const Vst3Module&) = delete;

  vst::IPluginFactory* factory() const { return factory_; }
  vst::IPluginFactory3* factory3() const { return factory3_; }
  const vst::PFactoryInfo& factoryInfo() const { return factoryInfo_; }
  const std::vector<Vst3ClassRecord>& classes() const { return classes_; }
  const std::string& libraryPath() const { return libraryPath_; }
  // Raw module handle, for symbol checks.
  void* handle() const { return handle_; }

  // Creates an instance of class `index` and queries the given interface. Null on failure.
  void* createInstance(int index, const vst::Uid& iid, vst::tresult* result = nullptr);

 private:
  Vst3Module() = default;
  void* handle_ = nullptr;
  std::string libraryPath_;
  vst::IPluginFactory* factory_ = nullptr;
  vst::IPluginFactory3* factory3_ = nullptr;
  vst::PFactoryInfo factoryInfo_{};
  std::vector<Vst3ClassRecord> classes_;
  bool entered_ = false;
};

// <bundle>/Contents/x86_64-linux/<stem of bundle>.so
std::string vst3LibraryPath(const std::string& bundlePath);

}  // namespace qhost

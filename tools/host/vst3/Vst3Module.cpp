// Vst3Module: loading, class records and unloading in the host's order.
#include "tools/host/vst3/Vst3Module.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstring>

namespace qhost {

namespace {

using EntryProc = bool (*)(void*);
using ExitProc = bool (*)();

// Copies a fixed-size char field up to its first NUL, or all n chars when the field has no
// terminator.
std::string fixedText(const char* text, size_t n) { return std::string(text, strnlen(text, n)); }

// Converts up to n UTF-16 units into a 512-byte buffer and returns the UTF-8 text.
std::string utf16Text(const vst::char16* text, int n) {
  char buf[512];
  vst::toUtf8(text, n, buf, sizeof buf);
  return buf;
}

}  // namespace

// Example: "/p/Foo.vst3/" loses its trailing slash and gets the stem "Foo", giving
// "/p/Foo.vst3/Contents/x86_64-linux/Foo.so"; a name without ".vst3" is used whole as the stem.
std::string vst3LibraryPath(const std::string& bundlePath) {
  std::string bundle = bundlePath;
  while (bundle.size() > 1 && bundle.back() == '/') bundle.pop_back();
  const size_t slash = bundle.find_last_of('/');
  std::string stem = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
  if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".vst3") == 0) stem.resize(stem.size() - 5);
  return bundle + "/Contents/x86_64-linux/" + stem + ".so";
}

std::unique_ptr<Vst3Module> Vst3Module::load(const std::string& bundlePath, std::string& error) {
  std::unique_ptr<Vst3Module> m(new Vst3Module());
  m->libraryPath_ = vst3LibraryPath(bundlePath);
  // RTLD_NOW resolves every symbol at load, so unresolved ones fail here, and RTLD_LOCAL keeps the
  // plug-in's symbols out of the global namespace.
  m->handle_ = dlopen(m->libraryPath_.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!m->handle_) {
    const char* why = dlerror();
    error = why ? why : "dlopen failed";
    return nullptr;
  }
  auto entry = reinterpret_cast<EntryProc>(dlsym(m->handle_, "ModuleEntry"));
  auto getFactory = reinterpret_cast<vst::GetFactoryProc>(dlsym(m->handle_, "GetPluginFactory"));
  if (!entry || !getFactory) {
    error = "module lacks ModuleEntry or GetPluginFactory";
    // On this and later failures the destructor closes the library, and it calls ModuleExit only
    // once ModuleEntry has succeeded.
    return nullptr;
  }
  if (!entry(m->handle_)) {
    error = "ModuleEntry failed";
    return nullptr;
  }
  // Set only after ModuleEntry succeeds, so ModuleExit is paired with a successful entry.
  m->entered_ = true;
  m->factory_ = getFactory();
  if (!m->factory_) {
    error = "GetPluginFactory returned null";
    return nullptr;
  }
  void* f3 = nullptr;
  // IPluginFactory3 is optional; without it the version 2 and Unicode fields of every record keep
  // their defaults.
  if (m->factory_->queryInterface(vst::IPluginFactory3::iid.bytes, &f3) == vst::kResultOk) {
    m->factory3_ = static_cast<vst::IPluginFactory3*>(f3);
  }
  m->factory_->getFactoryInfo(&m->factoryInfo_);
  const int n = m->factory_->countClasses();
  for (int i = 0; i < n; ++i) {
    vst::PClassInfo info{};
    // Classes whose info cannot be read are skipped, so an index into classes() can differ from
    // the factory's class index.
    if (m->factory_->getClassInfo(i, &info) != vst::kResultOk) continue;
    Vst3ClassRecord rec;
    std::memcpy(rec.cid, info.cid, 16);
    char hex[33];
    // Each byte becomes two digits in delivery order; size 3 leaves room for a NUL that the next
    // byte overwrites, and the last byte's NUL ends the 32-digit string.
    for (int b = 0; b < 16; ++b) std::snprintf(hex + 2 * b, 3, "%02X", static_cast<unsigned char>(info.cid[b]));
    rec.cidHex = hex;
    rec.category = fixedText(info.category, sizeof info.category);
    rec.name = fixedText(info.name, sizeof info.name);
    rec.cardinality = info.cardinality;
    if (m->factory3_) {
      vst::PClassInfo2 info2{};
      if (m->factory3_->getClassInfo2(i, &info2) == vst::kResultOk) {
        rec.classFlags = info2.classFlags;
        rec.subCategories = fixedText(info2.subCategories, sizeof info2.subCategories);
        rec.vendor = fixedText(info2.vendor, sizeof info2.vendor);
        rec.version = fixedText(info2.version, sizeof info2.version);
        rec.sdkVersion = fixedText(info2.sdkVersion, sizeof info2.sdkVersion);
      }
      vst::PClassInfoW infoW{};
      if (m->factory3_->getClassInfoUnicode(i, &infoW) == vst::kResultOk) rec.nameW = utf16Text(infoW.name, 64);
    }
    m->classes_.push_back(rec);
  }
  return m;
}

Vst3Module::~Vst3Module() {
  // Factory references are released before ModuleExit and dlclose, because the factory's code
  // lives in the library.
  if (factory3_) factory3_->release();
  if (factory_) factory_->release();
  if (handle_) {
    if (entered_) {
      if (auto exit = reinterpret_cast<ExitProc>(dlsym(handle_, "ModuleExit"))) exit();
    }
    dlclose(handle_);
  }
}

void* Vst3Module::createInstance(int index, const vst::Uid& iid, vst::tresult* result) {
  void* obj = nullptr;
  vst::tresult r = vst::kInvalidArgument;
  // index is a position in classes(), not the factory's class index; out of range, the result is
  // kInvalidArgument.
  if (index >= 0 && index < static_cast<int>(classes_.size())) {
    r = factory_->createInstance(classes_[static_cast<size_t>(index)].cid, iid.bytes, &obj);
  }
  if (result) *result = r;
  // Null unless the factory returned kResultOk.
  return r == vst::kResultOk ? obj : nullptr;
}

}  // namespace qhost

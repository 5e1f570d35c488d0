// Vst3Factory: class records, instance creation and the host context.
#include "framework/vst3/Vst3Factory.h"

#include <cstddef>
#include <cstring>

#include "framework/IdleService.h"
#include "framework/vst3/IPlugVST3.h"
#include "framework/vst3/Vst3ClassInfo.h"
#include "framework/vst3/Vst3IdleTimer.h"

namespace iplug {

namespace {

vst::Uid classUid(const Vst3ClassInfo& c) {
  return vst::Uid::fromWords(c.classIdWords[0], c.classIdWords[1], c.classIdWords[2], c.classIdWords[3]);
}

// Record text in the field's own encoding: ASCII into char8 fields, UTF-16 into TChar ones,
// cut to the field and zero-filled.
template <std::size_t N>
void putText(const char* text, vst::char8 (&out)[N]) {
  vst::copyAscii(text, out, static_cast<int>(N));
}
template <std::size_t N>
void putText(const char* text, vst::TChar (&out)[N]) {
  vst::toUtf16(text, out, static_cast<int>(N));
}

// The fields every class record holds, on a zeroed record.
template <class Record>
void putClassBasics(const Vst3ClassInfo& c, Record* out) {
  std::memset(out, 0, sizeof *out);
  const vst::Uid uid = classUid(c);
  std::memcpy(out->cid, uid.bytes, 16);
  out->cardinality = c.cardinality;
  putText(c.category, out->category);
  putText(c.name, out->name);
}

// The second-generation record, the same in its ASCII and its UTF-16 form.
template <class Record>
void putClassRecord2(const Vst3ClassInfo& c, Record* out) {
  putClassBasics(c, out);
  out->classFlags = c.classFlags;
  putText(c.subCategories, out->subCategories);
  putText(c.classVendor, out->vendor);
  putText(c.version, out->version);
  putText(c.sdkVersion, out->sdkVersion);
}

}  // namespace

Vst3Factory& Vst3Factory::instance() {
  static Vst3Factory factory;
  return factory;
}

const Vst3ClassInfo& Vst3Factory::info() { return vst3ClassInfo(); }

vst::tresult Vst3Factory::queryInterface(const vst::TUID iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  if (vst::FUnknown::iid.matches(iid) || vst::IPluginFactory::iid.matches(iid) || vst::IPluginFactory2::iid.matches(iid) ||
      vst::IPluginFactory3::iid.matches(iid)) {
    addRef();
    *obj = static_cast<vst::IPluginFactory3*>(this);
    return vst::kResultOk;
  }
  *obj = nullptr;
  return vst::kNoInterface;
}

vst::uint32 Vst3Factory::addRef() { return ++refs_; }

vst::uint32 Vst3Factory::release() {
  // The factory lives as long as the module; the count only says whether a host still holds it.
  vst::uint32 current = refs_.load();
  while (current > 0 && !refs_.compare_exchange_weak(current, current - 1)) {
  }
  return current > 0 ? current - 1 : 0;
}

vst::tresult Vst3Factory::getFactoryInfo(vst::PFactoryInfo* out) {
  if (!out) return vst::kInvalidArgument;
  std::memset(out, 0, sizeof *out);
  vst::copyAscii(info().vendor, out->vendor, sizeof out->vendor);
  vst::copyAscii(info().url, out->url, sizeof out->url);
  vst::copyAscii(info().email, out->email, sizeof out->email);
  out->flags = vst::PFactoryInfo::kUnicode;
  return vst::kResultOk;
}

vst::tresult Vst3Factory::getClassInfo(vst::int32 index, vst::PClassInfo* out) {
  if (!out || index != 0) return vst::kInvalidArgument;
  putClassBasics(info(), out);
  return vst::kResultOk;
}

vst::tresult Vst3Factory::getClassInfo2(vst::int32 index, vst::PClassInfo2* out) {
  if (!out || index != 0) return vst::kInvalidArgument;
  putClassRecord2(info(), out);
  return vst::kResultOk;
}

vst::tresult Vst3Factory::getClassInfoUnicode(vst::int32 index, vst::PClassInfoW* out) {
  if (!out || index != 0) return vst::kInvalidArgument;
  putClassRecord2(info(), out);
  return vst::kResultOk;
}

vst::tresult Vst3Factory::createInstance(vst::FIDString cid, vst::FIDString iid, void** obj) {
  if (!obj) return vst::kInvalidArgument;
  *obj = nullptr;
  if (!cid || !iid || !classUid(info()).matches(cid) || !info().create) return vst::kInvalidArgument;
  IPlugVST3* plug = nullptr;
  try {
    plug = info().create(InstanceInfo{});
  } catch (...) {
    return vst::kResultFalse;  // out of memory or a failed member: nothing reaches the host
  }
  if (!plug) return vst::kResultFalse;
  // Ticks begin only once the constructor has returned.
  plug->joinIdleService();
  const vst::tresult r = plug->queryInterface(iid, obj);
  plug->release();  // the creation reference; the host's reference (if any) keeps it alive
  return r == vst::kResultOk ? vst::kResultOk : vst::kNoInterface;
}

vst::tresult Vst3Factory::setHostContext(vst::FUnknown* context) {
  releaseHostContext();
  if (!context) return vst::kResultOk;
  context->addRef();
  hostContext_ = context;
  moduleTimer_ = Vst3IdleTimer::create();
  if (moduleTimer_->start(context)) {
    IdleService::instance().setModuleHostLoop(true);
  } else {
    moduleTimer_->release();
    moduleTimer_ = nullptr;
  }
  return vst::kResultOk;
}

void Vst3Factory::releaseHostContext() {
  if (moduleTimer_) {
    IdleService::instance().setModuleHostLoop(false);
    moduleTimer_->stop();
    moduleTimer_->release();
    moduleTimer_ = nullptr;
  }
  if (hostContext_) {
    hostContext_->release();
    hostContext_ = nullptr;
  }
}

}  // namespace iplug

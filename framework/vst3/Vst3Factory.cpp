// Vst3Factory: class records, instance creation and the host context.
#include "framework/vst3/Vst3Factory.h"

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
  std::memset(out, 0, sizeof *out);
  const vst::Uid uid = classUid(info());
  std::memcpy(out->cid, uid.bytes, 16);
  out->cardinality = info().cardinality;
  vst::copyAscii(info().category, out->category, sizeof out->category);
  vst::copyAscii(info().name, out->name, sizeof out->name);
  return vst::kResultOk;
}

vst::tresult Vst3Factory::getClassInfo2(vst::int32 index, vst::PClassInfo2* out) {
  if (!out || index != 0) return vst::kInvalidArgument;
  std::memset(out, 0, sizeof *out);
  const vst::Uid uid = classUid(info());
  std::memcpy(out->cid, uid.bytes, 16);
  out->cardinality = info().cardinality;
  vst::copyAscii(info().category, out->category, sizeof out->category);
  vst::copyAscii(info().name, out->name, sizeof out->name);
  out->classFlags = info().classFlags;
  vst::copyAscii(info().subCategories, out->subCategories, sizeof out->subCategories);
  vst::copyAscii(info().classVendor, out->vendor, sizeof out->vendor);
  vst::copyAscii(info().version, out->version, sizeof out->version);
  vst::copyAscii(info().sdkVersion, out->sdkVersion, sizeof out->sdkVersion);
  return vst::kResultOk;
}

vst::tresult Vst3Factory::getClassInfoUnicode(vst::int32 index, vst::PClassInfoW* out) {
  if (!out || index != 0) return vst::kInvalidArgument;
  std::memset(out, 0, sizeof *out);
  const vst::Uid uid = classUid(info());
  std::memcpy(out->cid, uid.bytes, 16);
  out->cardinality = info().cardinality;
  vst::copyAscii(info().category, out->category, sizeof out->category);
  vst::toUtf16(info().name, out->name, 64);
  out->classFlags = info().classFlags;
  vst::copyAscii(info().subCategories, out->subCategories, sizeof out->subCategories);
  vst::toUtf16(info().classVendor, out->vendor, 64);
  vst::toUtf16(info().version, out->version, 64);
  vst::toUtf16(info().sdkVersion, out->sdkVersion, 64);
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

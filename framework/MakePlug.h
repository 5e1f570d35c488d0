// MakePlug: constructs an instance under the module's construction lock.
#pragma once

#include <mutex>

#include "framework/InstanceInfo.h"

namespace iplug {

// One lock per module: the framework is linked into each module with hidden visibility and the
// module binds its own symbols, so a VST3 and a CLAP module in one process each keep their own.
std::mutex& constructionLock();

// Constructors of all instances of one module run one after another. Exceptions reach the caller
// (the wrapper's create function catches them at the ABI edge).
template <class Plug>
Plug* MakePlug(const InstanceInfo& info) {
  std::lock_guard<std::mutex> hold(constructionLock());
  return new Plug(info);
}

}  // namespace iplug

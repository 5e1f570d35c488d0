// The edge every CLAP entry point passes: exceptions end here, never in the host.
#pragma once

namespace iplug {

template <typename R, typename F>
R clapGuarded(R onFailure, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return onFailure;
  }
}

template <typename F>
void clapGuardedVoid(F&& f) noexcept {
  try {
    f();
  } catch (...) {
  }
}

}  // namespace iplug

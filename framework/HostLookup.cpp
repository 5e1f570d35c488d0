// HostLookup: ordered substring match on a bounded lower-case copy.
#include "framework/HostLookup.h"

#include <cctype>
#include <cstring>

namespace iplug {

namespace {

struct KnownHost {
  const char* needle;
  EHost code;
};

// Order matters where one name contains another ("mixbus" hosts also report "ardour" in some
// builds, so the more specific name goes first).
constexpr KnownHost kKnownHosts[] = {
    {"reaper", kHostReaper},   {"protools", kHostProTools}, {"cubase", kHostCubase},
    {"nuendo", kHostNuendo},   {"mixbus", kHostMixbus},     {"ardour", kHostArdour},
    {"bitwig", kHostBitwig},   {"renoise", kHostRenoise},   {"waveform", kHostWaveform},
    {"qtractor", kHostQtractor}, {"carla", kHostCarla},     {"lmms", kHostLmms},
    {"zrythm", kHostZrythm},   {"studio one", kHostStudioOne},
};

}  // namespace

EHost LookUpHost(const char* name) {
  if (!name) return kHostUnknown;
  // Host names come from outside: copy at most 255 bytes, never trust a terminator.
  char lower[256];
  size_t n = 0;
  for (; n < sizeof(lower) - 1 && name[n]; ++n) {
    lower[n] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[n])));
  }
  lower[n] = '\0';
  for (const KnownHost& host : kKnownHosts) {
    if (std::strstr(lower, host.needle)) return host.code;
  }
  return kHostUnknown;
}

}  // namespace iplug

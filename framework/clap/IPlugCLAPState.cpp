// IPlugCLAP: the state extension. The stream holds exactly the plug-in's state chunk.
#include <mutex>
#include <vector>

#include "framework/clap/ClapGuard.h"
#include "framework/clap/ClapStateStream.h"
#include "framework/clap/IPlugCLAP.h"

namespace iplug {

// The tick lock keeps the idle tick from changing state while it is serialized. Nothing is added
// beyond the SerializeState chunk, so the VST3 build reads this stream as a save with no bypass
// flag.
bool IPlugCLAP::stateSave(const clap_ostream* stream) {
  std::lock_guard<std::recursive_mutex> tick(tickLock());
  IByteChunk chunk;
  if (!SerializeState(chunk)) return false;
  return clapWriteAll(stream, chunk.GetData(), static_cast<std::size_t>(chunk.Size()));
}

bool IPlugCLAP::stateLoad(const clap_istream* stream) {
  std::vector<std::uint8_t> bytes;
  // An empty stream is refused. A stream longer than INT32_MAX is refused too, because PutBytes
  // takes an int count.
  if (!clapReadAll(stream, bytes) || bytes.empty()) return false;
  if (bytes.size() > static_cast<std::size_t>(INT32_MAX)) return false;
  IByteChunk chunk;
  chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
  // The lock is taken only after the stream is read, so a slow host stream never holds up ticks.
  std::lock_guard<std::recursive_mutex> tick(tickLock());
  // A negative result is failure. OnRestoreState runs only after a successful unserialize.
  if (UnserializeState(chunk, 0) < 0) return false;
  OnRestoreState();
  return true;
}

const clap_plugin_state IPlugCLAP::kState = {
    [](const clap_plugin* p, const clap_ostream* stream) {
      return clapGuarded(false, [&] { return from(p)->stateSave(stream); });
    },
    [](const clap_plugin* p, const clap_istream* stream) {
      return clapGuarded(false, [&] { return from(p)->stateLoad(stream); });
    },
};

}  // namespace iplug

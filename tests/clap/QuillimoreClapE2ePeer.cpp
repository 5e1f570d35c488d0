// quillimore-clap-e2e-peer: a second host process for the CLAP end-to-end tests. It loads one
// module's test build (store folder and region come from its environment), plays three
// intervals, lets the host timer's idle tick engrave them, shuts the instance down as a host
// does, and exits 0 when all of that worked.
//   quillimore-clap-e2e-peer clap <module.clap> <plug-in id>
//   quillimore-clap-e2e-peer vst3 <module.vst3 bundle>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace {

constexpr int kPitches[] = {60, 67, 64};
constexpr int kBlock = 512;
constexpr int kBlocksPerNote = 48;  // about half a second each at 48 kHz

// The idle tick engraves what was played; the test host's timers run on this (main) thread.
template <class Fire>
void tickAFewTimes(Fire&& fire) {
  for (int t = 0; t < 5; ++t) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    fire();
  }
}

int playClap(const char* path, const char* id) {
  using namespace quillimore::host;
  std::string error;
  auto module = ClapModuleFile::load(path, &error);
  if (!module || !module->init()) {
    std::fprintf(stderr, "cannot load %s: %s\n", path, error.c_str());
    return 1;
  }
  auto inst = ClapInstance::create(module->factory(), id, ClapHostOptions{});
  if (!inst || !inst->init() || !inst->activate(48000.0, 1, kBlock) || !inst->startProcessing())
    return 1;
  const ClapEventList none;
  for (int pitch : kPitches) {
    ClapEventList note;
    note.noteOn(0, pitch, 0.9);
    if (inst->process(kBlock, note) != CLAP_PROCESS_CONTINUE) return 1;
    for (int b = 1; b < kBlocksPerNote; ++b)
      if (inst->process(kBlock, none) != CLAP_PROCESS_CONTINUE) return 1;
  }
  tickAFewTimes([&] { inst->fireTimers(); });
  inst->stopProcessing();
  inst->deactivate();
  inst->destroy();
  return 0;
}

int playVst3(const char* bundle) {
  std::string error;
  auto module = qhost::Vst3Module::load(bundle, error);
  if (!module) {
    std::fprintf(stderr, "cannot load %s: %s\n", bundle, error.c_str());
    return 1;
  }
  qhost::HostApplication app("Quillimore CLAP e2e peer", true);
  auto inst = qhost::Vst3Instance::create(*module, 0, error);
  if (!inst || !inst->initialize(&app) || !inst->useOutputBuses(1)) return 1;
  inst->reserveFrames(kBlock);
  if (!inst->setup(48000.0, kBlock, true) || !inst->start()) return 1;
  for (int pitch : kPitches) {
    inst->events().noteOn(0, 0, pitch, 0.9f);
    for (int b = 0; b < kBlocksPerNote; ++b) inst->process(kBlock);
  }
  tickAFewTimes([&] { app.runLoop().fireTimers(); });
  inst->stop();
  inst->terminate();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "clap") == 0) return playClap(argv[2], argv[3]);
  if (argc == 3 && std::strcmp(argv[1], "vst3") == 0) return playVst3(argv[2]);
  std::fprintf(stderr, "usage: %s clap <module.clap> <plug-in id> | vst3 <bundle>\n", argv[0]);
  return 2;
}

// Both modules' test builds (Quillimore.clap and Quillimore.vst3) side by side in one host
// process while the shared region fails under them: a shared-memory folder without room for the
// region, and a region cut to nothing while they play and tick. Each case runs in a child
// process, so that a fault ends the child, not the test, and shows as its exit.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "mem/MachineMemory.h"
#include "mem/MachineRegion.h"
#include "mem/MemoryFile.h"
#include "tests/support/ModuleTestFixture.h"
#include "tests/support/RealtimeGuard.h"
#include "tests/support/SmallTmpfs.h"
#include "tests/support/TestModules.h"
#include "tools/clap-host/ClapInstance.h"
#include "tools/clap-host/ClapModuleFile.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace quillimore::test {
namespace {

constexpr char kQuillimoreId[] = "com.vemoaudio.quillimore";
constexpr int kBlock = 512;

// One instance of each module as a host drives them: blocks on this thread, the idle ticks from
// the host's timers.
struct TwoModules {
  TwoModules() {
    clap = host::ClapInstance::create(clapTestModule().factory(), kQuillimoreId);
    std::string error;
    vst3 = qhost::Vst3Instance::create(vst3TestModule(), 0, error);
    ok = clap && clap->init() && clap->activate(48000.0, 1, kBlock) && clap->startProcessing() && vst3 &&
         vst3->initialize(&app) && vst3->useOutputBuses(1);
    if (ok) {
      vst3->reserveFrames(kBlock);
      ok = vst3->setup(48000.0, kBlock, true) && vst3->start();
    }
  }
  ~TwoModules() {
    if (vst3) {
      vst3->stop();
      vst3->terminate();
    }
  }

  // Plays the notes one after another on both, blocksEach blocks each; false when a block
  // fails or an output is not finite. The peaks of both outputs are kept.
  bool play(std::initializer_list<int> pitches, int blocksEach) {
    for (int pitch : pitches) {
      host::ClapEventList note;
      note.noteOn(0, pitch, 0.9);
      vst3->events().noteOn(0, 0, pitch, 0.9f);
      if (!blocks(1, note) || !blocks(blocksEach - 1)) return false;
    }
    return true;
  }
  bool blocks(int n, const host::ClapEventList& events = host::ClapEventList{}) {
    for (int b = 0; b < n; ++b) {
      {
        RealtimeGuard guard;
        if (clap->process(kBlock, events) != CLAP_PROCESS_CONTINUE) return false;
        if (vst3->process(kBlock) != vst::kResultOk) return false;
        const RealtimeCounts c = guard.counts();
        audioWork += c.allocations + c.locks + c.fileOpens + c.fileQueries;
      }
      for (double v : clap->output(0, 0)) {
        if (!std::isfinite(v)) return false;
        clapPeak = std::max(clapPeak, std::fabs(v));
      }
      for (int i = 0; i < kBlock; ++i) {
        const double v = vst3->out(0, 0, i);
        if (!std::isfinite(v)) return false;
        vst3Peak = std::max(vst3Peak, std::fabs(v));
      }
    }
    return true;
  }

  void tick(int times) {
    for (int t = 0; t < times; ++t) {
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
      clap->fireTimers();
      app.runLoop().fireTimers();
    }
  }

  qhost::HostApplication app{"Quillimore region faults host", true};
  std::unique_ptr<host::ClapInstance> clap;
  std::unique_ptr<qhost::Vst3Instance> vst3;
  bool ok = false;
  double clapPeak = 0.0;
  double vst3Peak = 0.0;
  // Allocations, locks, file opens and file queries made by the blocks.
  uint64_t audioWork = 0;
};

// The child's exit code (128 + signal when it was killed), or -1 when the child could not be
// made or waited for.
template <class Body>
int inChild(Body&& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  // The child ends as a host process does, unloading the modules on its way out, so their
  // threads are joined rather than cut off.
  if (child == 0) std::exit(body());
  int status = 0;
  pid_t waited = -1;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (waited != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The region as its file holds it, read through the descriptor: a short object faults nothing.
bool readRegionFile(const std::string& path, mem::MachineRegion& out) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) return false;
  const bool whole = ::pread(fd, &out, sizeof out, 0) == static_cast<ssize_t>(sizeof out);
  ::close(fd);
  return whole;
}

size_t countOf(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class RegionFaults : public ModuleTestFixture {
 protected:
  RegionFaults() : ModuleTestFixture("quillimore_region_faults") {}
};

// The shared-memory folder is a tmpfs of 4 pages with no page or one page free (the region takes
// 3): each module reports why it has no memory, plays without it, and leaves no region behind.
TEST_F(RegionFaults, AFullSharedMemoryFolderLeavesBothModulesPlayingWithoutTheirMemory) {
  const std::string folder = (store / "shm").string();
  ASSERT_TRUE(std::filesystem::create_directory(folder));
  const std::string regionPath = folder + "/region";
  for (int pagesFree : {0, 1}) {
    SCOPED_TRACE(std::to_string(pagesFree) + " pages free");
    const std::string reports = (store / ("reports-" + std::to_string(pagesFree) + ".txt")).string();
    const int result = quillimore::testing::runOverSmallTmpfs(folder, 4, [&] {
      if (!quillimore::testing::fillLeaving(folder, pagesFree)) return 20;
      ::setenv("QUILLIMORE_TEST_REGION", regionPath.c_str(), 1);
      // Without a host log the reports go to standard error: kept in a file.
      const int err = ::open(reports.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (err < 0 || ::dup2(err, STDERR_FILENO) < 0) return 21;
      {
        TwoModules m;
        if (!m.ok) return 22;
        for (int round = 0; round < 3; ++round) {
          if (!m.play({60, 67}, 8)) return 23;
          m.tick(2);
        }
        if (!(m.clapPeak > 1e-3) || !(m.vst3Peak > 1e-3)) return 24;
      }
      struct stat st{};
      if (::stat(regionPath.c_str(), &st) == 0) return 25;
      return 0;
    });
    if (result == quillimore::testing::kNoPrivateMount) GTEST_SKIP() << quillimore::testing::kNoPrivateMountMessage;
    EXPECT_EQ(result, 0) << "128 + 7: a fault at the touch of a page the folder cannot back";
    std::ifstream in(reports);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(countOf(text.str(), "could not be created, reserved or mapped (" + regionPath + ": no room for its pages"), 2u)
        << "said once by each module:\n" << text.str();
    EXPECT_NE(text.str().find("No space left on device"), std::string::npos) << text.str();
  }
}

// `truncate -s 0` on the region while an instance of each module plays and ticks: the blocks
// that follow and the ticks that follow fault nothing, the region is built again from
// memory.bin with both instances in it, and engraving goes on in the new region.
TEST_F(RegionFaults, ARegionCutToNothingUnderBothModulesIsBuiltAgainFromMemoryBin) {
  const std::string regionPath = mem::regionPathFor(region);
  const std::string live = (store / "memory.bin").string();
  const int result = inChild([&] {
    TwoModules m;
    if (!m.ok) return 20;
    if (!m.play({60, 64, 67}, 16)) return 21;
    m.tick(5);  // engraved, and memory.bin written at the first change
    memfmt::MemoryFileHeader header{};
    mem::MemoryFileBodyV1 saved{};
    memfmt::MemoryCartV1 cart{};
    if (!mem::loadMemoryFile(live, header, saved, cart, nullptr, nullptr)) return 22;

    if (::truncate(regionPath.c_str(), 0) != 0) return 23;
    // The audio thread first, then the idle ticks: neither may touch the cut pages. The blocks
    // play what the idle tick copied for them, asking nothing of the system for it.
    m.audioWork = 0;
    if (!m.blocks(8)) return 24;
    m.tick(10);
    if (!m.blocks(4)) return 25;
    if (RealtimeGuard::enabled() && m.audioWork != 0) return 34;

    auto rebuilt = std::make_unique<mem::MachineRegion>();
    if (!readRegionFile(regionPath, *rebuilt)) return 26;
    mem::MemoryState s;
    if (!rebuilt->memory.load(s)) return 27;
    for (int k = 0; k < dsp::kModeCount; ++k)
      if (std::fabs(s.trace[k] - saved.trace[k]) > 1e-6 * (1.0 + saved.trace[k])) return 28;
    int inUse = 0;
    for (const mem::InstanceSlot& slot : rebuilt->slots) inUse += slot.inUse == 1 ? 1 : 0;
    if (inUse != 2) return 29;

    // Engraving goes on in the rebuilt region.
    if (!m.play({60, 65, 69}, 16)) return 30;
    m.tick(5);
    auto later = std::make_unique<mem::MachineRegion>();
    mem::MemoryState after;
    if (!readRegionFile(regionPath, *later) || !later->memory.load(after)) return 31;
    if (later->revision <= rebuilt->revision) return 32;
    if (std::equal(std::begin(after.trace), std::end(after.trace), std::begin(s.trace))) return 33;
    return 0;
  });
  EXPECT_EQ(result, 0) << "128 + 7: a fault at the touch of a cut page";
}

}  // namespace
}  // namespace quillimore::test

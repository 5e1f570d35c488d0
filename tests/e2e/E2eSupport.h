// E2eSupport: the test build of Quillimore.vst3 loaded through our test host, on a temporary
// store folder and a shared region of the test's own, with a run loop the test fires itself.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "mem/MachineRegion.h"
#include "tests/support/ModuleTestFixture.h"
#include "tools/host/vst3/AttributeList.h"
#include "tools/host/vst3/HostApplication.h"
#include "tools/host/vst3/RunLoop.h"
#include "tools/host/vst3/Vst3Instance.h"
#include "tools/host/vst3/Vst3Module.h"

namespace e2e {

inline qhost::Vst3Module& testModule() {
    static std::unique_ptr<qhost::Vst3Module> m = [] {
        std::string error;
        auto loaded = qhost::Vst3Module::load(QUILLIMORE_TEST_BUNDLE, error);
        if (!loaded) ADD_FAILURE() << "cannot load " << QUILLIMORE_TEST_BUNDLE << ": " << error;
        return loaded;
    }();
    return *m;
}

// Host parameter ids are the parameter indexes.
enum : vst::ParamID { kSourceId = 3, kCutoffId = 14, kLevelId = 25, kBypassId = 65536 };

// One instance as a host drives it, with its outputs copied out per block.
class Player {
public:
    Player(qhost::HostApplication& app, int buses, double rate, int maxBlock, bool use64 = true, bool setUp = true) {
        std::string error;
        inst = qhost::Vst3Instance::create(testModule(), 0, error);
        if (!inst) {
            ADD_FAILURE() << error;
            return;
        }
        EXPECT_TRUE(inst->initialize(&app));
        EXPECT_TRUE(inst->useOutputBuses(buses));
        inst->reserveFrames(std::max(maxBlock, 16384));
        if (setUp) {
            EXPECT_TRUE(inst->setup(rate, maxBlock, use64));
            EXPECT_TRUE(inst->start());
        }
    }
    ~Player() {
        if (inst) {
            inst->stop();
            inst->terminate();
        }
    }
    bool ok() const { return inst != nullptr; }

    // Renders `frames` in blocks of `block`, appending every channel of every bus in use.
    void render(long frames, int block) {
        for (long pos = 0; pos < frames; pos += block) {
            const int n = static_cast<int>(std::min<long>(block, frames - pos));
            ASSERT_EQ(inst->process(n), vst::kResultOk);
            for (int b = 0; b < inst->busesInUse(); ++b) {
                for (int c = 0; c < 2; ++c) {
                    auto& dst = out[static_cast<size_t>(2 * b + c)];
                    for (int i = 0; i < n; ++i) dst.push_back(inst->out(b, c, i));
                }
            }
        }
    }
    double energy(int channel) const {
        double e = 0.0;
        for (double v : out[static_cast<size_t>(channel)]) e += v * v;
        return e;
    }
    bool allFinite() const {
        for (const auto& ch : out) {
            for (double v : ch) {
                if (!std::isfinite(v)) return false;
            }
        }
        return true;
    }

    std::unique_ptr<qhost::Vst3Instance> inst;
    std::vector<double> out[6];
};

class E2eFixture : public quillimore::test::ModuleTestFixture {
protected:
    E2eFixture() : ModuleTestFixture("quillimore_e2e") {}

    // One idle tick of every instance on the host's run loop.
    void tick() {
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
        app.runLoop().fireTimers();
    }

    qhost::HostApplication app{"Quillimore e2e host", true};
};

}  // namespace e2e

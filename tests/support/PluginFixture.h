// PluginFixture: a plug-in instance driven directly, without a host, on a temporary user folder
// and a shared region of its own, so tests never touch a real user's memory or files.
#pragma once

#include <gtest/gtest.h>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/permissions.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <atomic>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "mem/MemoryState.h"
#include "plugin/Quillimore.h"

namespace quillimore::test {

// The class with the wrapper's setters exposed, standing in for a host.
class TestPlug : public Quillimore {
public:
    TestPlug(const std::string& storeDir, const std::string& regionName)
        : Quillimore(iplug::InstanceInfo{}, storeDir, regionName) {}
    using iplug::PluginBase::SetBlockSize;
    using iplug::PluginBase::SetChannelConnected;
    using iplug::PluginBase::SetSampleRate;

    // The output buses switched on at activation, as a VST3 host sets them (CLAP: all of them).
    int activeBuses = 3;
    // Each time the instance would tell a host that its project changed.
    int dirtyMarks = 0;
    void MarkHostStateDirty() override { ++dirtyMarks; }
    bool IsOutputBusActive(int bus) const override { return bus >= 0 && bus < activeBuses; }

    // Connects the first `buses` stereo output buses and disconnects the rest.
    void connectBuses(int buses) {
        for (int c = 0; c < 6; ++c) SetChannelConnected(iplug::kOutput, c, c < 2 * buses);
    }
    void setParam(int idx, double value, iplug::EParamSource source = iplug::kHost) {
        GetParam(idx)->Set(value);
        OnParamChange(idx, source, 0);
    }
    void midi(uint8_t status, uint8_t d1, uint8_t d2) {
        iplug::IMidiMsg m;
        m.mStatus = status;
        m.mData1 = d1;
        m.mData2 = d2;
        ProcessMidiMsg(m);
    }
};

// The memory as the instance reads it from its region; a failed read fails the test.
inline mem::MemoryState memoryOf(const TestPlug& p) {
    mem::MemoryState s = mem::defaultState();
    EXPECT_TRUE(p.machine.readMemory(s));
    return s;
}

// How many backups ("Backup ..." files) a memories folder holds.
inline int backupFiles(const std::filesystem::path& dir) {
    int n = 0;
    if (!std::filesystem::exists(dir)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename().string().rfind("Backup ", 0) == 0;
    return n;
}

// Six output channels of one block.
struct Outputs {
    explicit Outputs(int frames) : data(6, std::vector<double>(static_cast<size_t>(frames), 0.0)) {
        for (int c = 0; c < 6; ++c) ptr[c] = data[c].data();
    }
    std::vector<std::vector<double>> data;
    double* ptr[6];
};

class PluginFixture : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        const std::string tag = std::to_string(getpid()) + "_" + std::to_string(counter++);
        folder = std::filesystem::temp_directory_path() / ("quillimore_test_" + tag);
        std::filesystem::create_directories(folder);
        region = "quillimore_test_region_" + tag;
        boost::interprocess::shared_memory_object::remove(region.c_str());
    }
    void TearDown() override {
        plugs.clear();
        boost::interprocess::shared_memory_object::remove(region.c_str());
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // A new instance on the fixture's folder and region, prepared at `rate` with `buses`.
    TestPlug& makePlug(double rate = 48000.0, int blockSize = 512, int buses = 1) {
        plugs.push_back(std::make_unique<TestPlug>(folder.string(), region));
        TestPlug& p = *plugs.back();
        p.SetSampleRate(rate);
        p.SetBlockSize(blockSize);
        p.connectBuses(buses);
        p.OnReset();
        return p;
    }

    // Someone else's object squats the fixture's region name (open to everyone, as another
    // user's would be), so an instance made afterwards cannot open the memory.
    void squatRegion() {
        namespace bip = boost::interprocess;
        bip::permissions everyone;
        everyone.set_permissions(0666);
        bip::shared_memory_object shm(bip::create_only, region.c_str(), bip::read_write, everyone);
        shm.truncate(4096);
        bip::mapped_region view(shm, bip::read_write);
        *static_cast<uint32_t*>(view.get_address()) = 0x12345678u;
    }

    std::filesystem::path folder;
    std::string region;
    std::vector<std::unique_ptr<TestPlug>> plugs;
};

// Another open of the fixture's region, as another process's instance would have, holding the
// region lock until release() or its end.
class ForeignLockHolder {
public:
    ForeignLockHolder(const std::string& folder, const std::string& region)
        : handle_(folder, region), lock_(nullptr) {
        if (handle_.open(static_cast<uint64_t>(std::time(nullptr)))) {
            lock_ = std::make_unique<mem::RegionLock>(handle_.region());
            handle_.tryLockWithRetry(*lock_);
        }
    }
    bool holds() const { return lock_ && lock_->owns(); }
    void release() {
        if (lock_) lock_->unlock();
    }

private:
    mem::MachineMemory handle_;
    std::unique_ptr<mem::RegionLock> lock_;
};

}  // namespace quillimore::test

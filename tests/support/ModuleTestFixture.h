// ModuleTestFixture: a temporary store folder and a shared region name of the test's own, told
// to the test builds of the modules through the environment, and both removed after the test.
#pragma once

#include <gtest/gtest.h>

#include <boost/interprocess/mapped_region.hpp>
#include <boost/interprocess/shared_memory_object.hpp>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#include "mem/MachineRegion.h"

namespace quillimore::test {

class ModuleTestFixture : public ::testing::Test {
protected:
    // `prefix` names the folder and the region, so a leftover tells which tests left it.
    explicit ModuleTestFixture(std::string prefix) : prefix_(std::move(prefix)) {}

    void SetUp() override {
        static int counter = 0;
        const std::string tag = std::to_string(::getpid()) + "_" + std::to_string(counter++);
        store = std::filesystem::temp_directory_path() / (prefix_ + "_" + tag);
        std::filesystem::create_directories(store);
        region = prefix_ + "_region_" + tag;
        boost::interprocess::shared_memory_object::remove(region.c_str());
        ::setenv("QUILLIMORE_TEST_STORE", store.c_str(), 1);
        ::setenv("QUILLIMORE_TEST_REGION", region.c_str(), 1);
    }
    void TearDown() override {
        boost::interprocess::shared_memory_object::remove(region.c_str());
        std::error_code ec;
        std::filesystem::remove_all(store, ec);
    }

    // The shared region as any reader sees it (mapped read-only; no slot is claimed).
    template <class Fn>
    void withRegion(Fn&& fn) {
        namespace bip = boost::interprocess;
        bip::shared_memory_object shm(bip::open_only, region.c_str(), bip::read_only);
        bip::mapped_region view(shm, bip::read_only);
        fn(*static_cast<const mem::MachineRegion*>(view.get_address()));
    }

    std::filesystem::path store;
    std::string region;

private:
    std::string prefix_;
};

}  // namespace quillimore::test

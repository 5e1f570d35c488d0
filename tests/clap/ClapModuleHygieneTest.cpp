// Two modules in one process keep their own module-wide state: each copy of the test module
// has its own descriptor, its own construction lock and its own idle service.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

namespace fs = std::filesystem;

TEST(ClapModuleHygiene, TwoModulesInOneProcessShareNothing) {
  const fs::path dir =
      fs::temp_directory_path() / ("quillimore-clap-test-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path copy = dir / "Copy.clap";
  fs::copy_file(QUILLIMORE_CLAP_TEST_PLUG, copy, fs::copy_options::overwrite_existing);
  {
    auto a = loadTestModule();
    std::string error;
    auto b = host::ClapModuleFile::load(copy.string(), &error);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr) << error;
    ASSERT_NE(a->symbol("clap_entry"), b->symbol("clap_entry"));
    ASSERT_TRUE(a->init());
    // b not initialised yet: its own count says no descriptor, whatever a did.
    EXPECT_EQ(b->factory()->get_plugin_descriptor(b->factory(), 0), nullptr);
    ASSERT_TRUE(b->init());
    auto ia = host::ClapInstance::create(a->factory(), kTestPlugId);
    auto ib = host::ClapInstance::create(b->factory(), kTestPlugId);
    ASSERT_NE(ia, nullptr);
    ASSERT_NE(ib, nullptr);
    ASSERT_TRUE(ia->init());
    ASSERT_TRUE(ib->init());
    EXPECT_NE(ia->plugin()->desc, ib->plugin()->desc);
    // A timer of module a ticks a's instances only.
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ia->fireTimers();
    EXPECT_EQ(readProbe(*ia).idleTicks, 1u);
    EXPECT_EQ(readProbe(*ib).idleTicks, 0u);
    ib->fireTimers();
    EXPECT_EQ(readProbe(*ib).idleTicks, 1u);
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace quillimore::test

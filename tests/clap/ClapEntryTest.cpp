// The module entry: exports, factory lookup, the descriptor and its life across init/deinit,
// and the creation path.
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

// Null becomes "(null)" because building a std::string from a null pointer is undefined. A missing
// field then fails the comparison with readable text.
std::string str(const char* s) { return s != nullptr ? s : "(null)"; }

TEST(ClapModuleExports, OnlyTheEntryAndTheFactory) {
  // nm -D --defined-only lists only the dynamic symbols the module itself defines. The path is in
  // single quotes so spaces in it survive the shell.
  const std::string cmd = std::string("nm -D --defined-only '") + QUILLIMORE_CLAP_TEST_PLUG + "'";
  FILE* pipe = popen(cmd.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof(line), pipe) != nullptr) {
    char addr[64], type[8], name[400];
    // Lines without three fields are skipped. The widths keep sscanf inside each buffer.
    if (std::sscanf(line, "%63s %7s %399s", addr, type, name) == 3) {
      // Unique symbols ('u') would be shared between modules in one process.
      EXPECT_STRNE(type, "u") << name;
      symbols.insert(name);
    }
  }
  // pclose gives nm's exit status, so a failed listing fails the test instead of passing on an
  // empty set.
  ASSERT_EQ(pclose(pipe), 0);
  // The set must match exactly: any other exported symbol fails.
  EXPECT_EQ(symbols, (std::set<std::string>{"clap_entry", "clap_factory"}));
}

TEST(ClapEntry, FactoryOnlyForTheWholeId) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(module->init());
  const void* exported = module->symbol("clap_factory");
  ASSERT_NE(exported, nullptr);
  // The exact id must give the very object exported as clap_factory.
  EXPECT_EQ(module->entry().get_factory("clap.plugin-factory"), exported);
  // These are near misses: a prefix, a longer id, a shorter one, an empty one, another case and
  // another factory id. All of them must give null, so the match is exact and case-sensitive.
  const char* const others[] = {"clap.plugin-factor", "clap.plugin-factory2", "clap.plugin",
                                "", "CLAP.PLUGIN-FACTORY", "clap.preset-discovery-factory/2"};
  for (const char* id : others) EXPECT_EQ(module->entry().get_factory(id), nullptr) << id;
  EXPECT_EQ(module->entry().get_factory(nullptr), nullptr);
  const clap_version v = module->entry().clap_version;
  EXPECT_EQ(v.major, 1u);
  EXPECT_EQ(v.minor, 2u);
  EXPECT_EQ(v.revision, 10u);
}

TEST(ClapEntry, OnePluginWithItsDescriptor) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  const clap_plugin_factory* f = module->factory();
  ASSERT_NE(f, nullptr);
  // The descriptor exists only between init and the matching deinit.
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), nullptr) << "no descriptor before init";
  ASSERT_TRUE(module->init());
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  // Only index 0 is valid, since the count is 1.
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  EXPECT_EQ(f->get_plugin_descriptor(f, 12345), nullptr);
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(str(d->id), kTestPlugId);
  EXPECT_EQ(str(d->name), "Clap Test");
  EXPECT_EQ(str(d->version), "1.0.0");
  // The URL must be an empty string, not null, which str would turn into "(null)".
  EXPECT_EQ(str(d->url), "");
  EXPECT_EQ(d->clap_version.major, 1u);
  ASSERT_NE(d->features, nullptr);
  EXPECT_EQ(str(d->features[0]), "instrument");
  EXPECT_EQ(str(d->features[1]), "synthesizer");
  // The features list ends with a null after its two entries.
  EXPECT_EQ(d->features[2], nullptr);
}

TEST(ClapEntry, CreationNeedsInitAndTheExactId) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  // Before init there is no descriptor to compare against: nothing is created.
  EXPECT_EQ(host::ClapInstance::create(module->factory(), kTestPlugId), nullptr);
  ASSERT_TRUE(module->init());
  const std::string id = kTestPlugId;
  // These are a truncated id, an extended id, an empty id and a different id.
  for (const std::string& wrong : {id.substr(0, id.size() - 1), id + "x", std::string(""),
                                   std::string("com.vemoaudio.quillimore")}) {
    EXPECT_EQ(host::ClapInstance::create(module->factory(), wrong.c_str()), nullptr) << wrong;
  }
  EXPECT_NE(host::ClapInstance::create(module->factory(), kTestPlugId), nullptr);
  // This deinit balances the only init, so the descriptor is gone.
  module->deinit();
  EXPECT_EQ(host::ClapInstance::create(module->factory(), kTestPlugId), nullptr)
      << "no creation after the last deinit";
}

TEST(ClapEntry, NestedInitKeepsTheDescriptorUntilTheLastDeinit) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  const clap_plugin_factory* f = module->factory();
  ASSERT_TRUE(module->init());
  const clap_plugin_descriptor* first = f->get_plugin_descriptor(f, 0);
  // A second init nests and must keep the same descriptor.
  ASSERT_TRUE(module->init());
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), first) << "a nested init must not replace it";
  module->deinit();
  // One deinit is still outstanding, so the descriptor stays.
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), first);
  EXPECT_NE(host::ClapInstance::create(f, kTestPlugId), nullptr);
  module->deinit();
  // Only the last deinit removes it.
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), nullptr);
  // init, deinit, init again: a fresh descriptor with the same contents.
  ASSERT_TRUE(module->init());
  const clap_plugin_descriptor* again = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(str(again->id), kTestPlugId);
  EXPECT_EQ(str(again->name), "Clap Test");
  EXPECT_EQ(str(again->features[1]), "synthesizer");
}

TEST(ClapEntry, DescriptorOutlivesDeinitWhileAnInstanceLives) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  const clap_plugin_factory* f = module->factory();
  ASSERT_TRUE(module->init());
  auto inst = host::ClapInstance::create(f, kTestPlugId);
  ASSERT_NE(inst, nullptr);
  const clap_plugin_descriptor* held = inst->plugin()->desc;
  // The instance keeps the very descriptor the factory handed out.
  ASSERT_EQ(held, f->get_plugin_descriptor(f, 0));
  module->deinit();
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), nullptr);
  // The instance still points at a live descriptor; a new init hands the same one out.
  EXPECT_EQ(str(inst->plugin()->desc->id), kTestPlugId);
  ASSERT_TRUE(module->init());
  // The same pointer comes back, so the descriptor was kept alive rather than built anew.
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), held);
  ASSERT_TRUE(inst->init());
  inst.reset();
  // Destroying the instance while the module is initialised leaves the descriptor in place.
  EXPECT_EQ(f->get_plugin_descriptor(f, 0), held);
}

TEST(ClapEntry, AFailingConstructorGivesNullAndNoException) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(module->init());
  host::ClapHostOptions throwing;
  throwing.name = "Throwing Host";
  // Creation with these host options must give null rather than let an exception escape into the
  // host.
  EXPECT_EQ(host::ClapInstance::create(module->factory(), kTestPlugId, throwing), nullptr);
  // The module is still usable, and its bookkeeping balanced: deinit frees the descriptor.
  EXPECT_NE(host::ClapInstance::create(module->factory(), kTestPlugId), nullptr);
  module->deinit();
  // One deinit frees the descriptor, so the failed creation left no extra reference behind.
  EXPECT_EQ(module->factory()->get_plugin_descriptor(module->factory(), 0), nullptr);
}

// The factory may be called from any host thread; the module builds one instance at a time.
TEST(ClapEntry, InstancesCreatedFromManyThreadsAreConstructedOneAtATime) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  ASSERT_TRUE(module->init());
  host::ClapHostOptions slow;
  slow.name = "Slow Host";
  constexpr int kThreads = 6, kEach = 3;
  // The vector is sized before any thread starts, so it never reallocates. Each thread writes only
  // its own slots t*3..t*3+2.
  std::vector<std::unique_ptr<host::ClapInstance>> made(kThreads * kEach);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i)
        made[static_cast<std::size_t>(t * kEach + i)] =
            host::ClapInstance::create(module->factory(), kTestPlugId, slow);
    });
  }
  // Joining before the vector is read makes every thread's writes visible here.
  for (std::thread& t : threads) t.join();
  for (const auto& inst : made) ASSERT_NE(inst, nullptr);
  // The overlap count is read through the first instance. Zero means no two constructors ran at
  // the same time.
  EXPECT_EQ(readProbe(*made.front()).constructionOverlaps, 0u);
}

TEST(ClapEntry, UnbalancedDeinitIsHarmless) {
  auto module = loadTestModule();
  ASSERT_NE(module, nullptr);
  // This deinit comes with no init before it.
  module->entry().deinit();
  ASSERT_TRUE(module->init());
  // One init must still hand out the descriptor after the extra deinit.
  EXPECT_NE(module->factory()->get_plugin_descriptor(module->factory(), 0), nullptr);
}

}  // namespace
}  // namespace quillimore::test

// Quillimore.clap as a host first sees it: factory and descriptor (its exports are checked by
// the module function's own test). No instance is
// created here: an instance opens the machine-wide memory, which tests leave alone.
#include "tests/clap/ClapTestSupport.h"

namespace quillimore::test {
namespace {

TEST(QuillimoreClapModule, FactoryAndDescriptorAsTheProductNamesThem) {
  std::string error;
  auto module = host::ClapModuleFile::load(QUILLIMORE_CLAP_MODULE, &error);
  ASSERT_NE(module, nullptr) << error;
  EXPECT_EQ(module->entry().get_factory("clap.plugin-factor"), nullptr);
  ASSERT_TRUE(module->init());
  const clap_plugin_factory* f = module->factory();
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->get_plugin_count(f), 1u);
  EXPECT_EQ(f->get_plugin_descriptor(f, 1), nullptr);
  const clap_plugin_descriptor* d = f->get_plugin_descriptor(f, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_STREQ(d->id, "com.vemoaudio.quillimore");
  EXPECT_STREQ(d->name, "Quillimore");
  EXPECT_STREQ(d->vendor, "VemoAudio");
  EXPECT_STREQ(d->version, "1.0.0");
  EXPECT_STREQ(d->description,
               "The modal synth that remembers - what you play engraves the instrument");
  EXPECT_STREQ(d->features[0], "instrument");
  EXPECT_STREQ(d->features[1], "synthesizer");
  EXPECT_EQ(d->features[2], nullptr);
  EXPECT_EQ(host::ClapInstance::create(f, "com.vemoaudio.quillimor"), nullptr);
}

}  // namespace
}  // namespace quillimore::test

// TestModules: the test builds of Quillimore.clap and Quillimore.vst3, each loaded once per test
// executable, for the tests that drive the modules through our hosts. A test target defines
// QUILLIMORE_CLAP_TEST_MODULE and QUILLIMORE_VST3_TEST_BUNDLE (the paths) for the ones it uses.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#if defined(QUILLIMORE_CLAP_TEST_MODULE)
#include "tools/clap-host/ClapModuleFile.h"
#endif
#if defined(QUILLIMORE_VST3_TEST_BUNDLE)
#include "tools/host/vst3/Vst3Module.h"
#endif

namespace quillimore::test {

#if defined(QUILLIMORE_CLAP_TEST_MODULE)
// Loaded and initialised; a failure fails the test that first asks.
inline host::ClapModuleFile& clapTestModule() {
    static std::unique_ptr<host::ClapModuleFile> m = [] {
        std::string error;
        auto loaded = host::ClapModuleFile::load(QUILLIMORE_CLAP_TEST_MODULE, &error);
        if (!loaded || !loaded->init()) ADD_FAILURE() << "cannot load the CLAP module: " << error;
        return loaded;
    }();
    return *m;
}
#endif

#if defined(QUILLIMORE_VST3_TEST_BUNDLE)
inline qhost::Vst3Module& vst3TestModule() {
    static std::unique_ptr<qhost::Vst3Module> m = [] {
        std::string error;
        auto loaded = qhost::Vst3Module::load(QUILLIMORE_VST3_TEST_BUNDLE, error);
        if (!loaded) ADD_FAILURE() << "cannot load the VST3 module: " << error;
        return loaded;
    }();
    return *m;
}
#endif

}  // namespace quillimore::test

// EditorHostFixture: the e2e fixture for the modules' editors in a host's window, with the
// editor's small files in the test's folder and the tour counted as seen, so no welcome card
// lies over the panel the tests click on.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/e2e/E2eSupport.h"

namespace e2e {

class EditorHostFixture : public E2eFixture {
protected:
    void SetUp() override {
        E2eFixture::SetUp();
        const std::filesystem::path xdg = store / "xdg";
        std::filesystem::create_directories(xdg / "VemoAudio" / "Quillimore");
        std::ofstream(xdg / "VemoAudio" / "Quillimore" / "tour-done.txt") << "done\n";
        ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    }
    void TearDown() override {
        ::unsetenv("XDG_DATA_HOME");
        E2eFixture::TearDown();
    }
};

}  // namespace e2e

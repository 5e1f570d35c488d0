// The per-user data folder rule.
#include "platform/UserFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace qp = quillimore::platform;

// Each row gives the XDG data folder, home and password-database home to userDataFolderFrom; empty
// and null are treated alike and fall through to the next source.
TEST(UserDataFolder, FollowsTheFirstUsableSourceInOrder)
{
    struct Case {
        const char* xdg;
        const char* home;
        const char* passwd;
        const char* expected;
    };
    const Case cases[] = {
        {"/x/data", "/home/u", "/pw", "/x/data/VemoAudio/Quillimore"},
        {"", "/home/u", "/pw", "/home/u/.local/share/VemoAudio/Quillimore"},
        {nullptr, "/home/u", "/pw", "/home/u/.local/share/VemoAudio/Quillimore"},
        {nullptr, "", "/pw", "/pw/.local/share/VemoAudio/Quillimore"},
        {"", "", "", "./VemoAudio/Quillimore"},
        {nullptr, nullptr, nullptr, "./VemoAudio/Quillimore"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qp::userDataFolderFrom(c.xdg, c.home, c.passwd), c.expected)
            << (c.xdg ? c.xdg : "(null)") << " | " << (c.home ? c.home : "(null)");
}

// setenv with 1 overwrites, so each change must show up in the very next call.
TEST(UserDataFolder, ReadsTheEnvironmentOnEveryCall)
{
    ::setenv("XDG_DATA_HOME", "/tmp/quillimore-xdg", 1);
    EXPECT_EQ(qp::userDataFolder(), "/tmp/quillimore-xdg/VemoAudio/Quillimore");
    ::setenv("XDG_DATA_HOME", "", 1);
    ::setenv("HOME", "/tmp/quillimore-home", 1);
    EXPECT_EQ(qp::userDataFolder(), "/tmp/quillimore-home/.local/share/VemoAudio/Quillimore");
    // Neither set: the password database names the home folder (it exists for the test user).
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // With neither variable set the home comes from the password database, which differs between
    // machines, so only the suffix is checked.
    const std::string fallback = qp::userDataFolder();
    EXPECT_NE(fallback.find("/.local/share/VemoAudio/Quillimore"), std::string::npos) << fallback;
}

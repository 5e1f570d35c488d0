// Folders: level-by-level creation, listing, existence.
#include "platform/Folders.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>

namespace qp = quillimore::platform;
using quillimore::testing::TempFolder;

// Each pass runs in a fresh TempFolder with the process umask swapped, and the old umask goes back
// before any assertion, so a failed check cannot leave the mask changed for later tests.
TEST(CreateFolders, MakesEveryMissingLevelTheUsersAloneWhateverTheUmask)
{
    // 0277 would leave even the owner unable to write into a folder made with mkdir alone.
    for (const mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0277}, mode_t{0}}) {
        TempFolder tmp;
        const mode_t old = ::umask(mask);
        // The doubled slash makes an empty component between b and c; the levels checked below
        // show it must be skipped rather than fail or create an odd name.
        const std::string deep = tmp / "a/b//c/d";
        const bool made = qp::createFolders(deep);
        // The second call on a path whose every level now exists must also return true, so
        // repeating the call is harmless.
        const bool again = qp::createFolders(deep); // existing levels are fine
        ::umask(old);
        EXPECT_TRUE(made && again) << "umask " << std::oct << mask;
        for (const char* level : {"a", "a/b", "a/b/c", "a/b/c/d"}) {
            struct stat st{};
            ASSERT_EQ(::stat((tmp / level).c_str(), &st), 0) << level;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // Masking with 0777 keeps only the permission bits; 0700 is owner read, write and
            // search with nothing for group or others, expected under every mask including 0,
            // where the mask removes nothing.
            EXPECT_EQ(st.st_mode & 0777, 0700u) << level << " under umask " << std::oct << mask;
        }
    }
}

// An existing last level at 0755 is expected to be narrowed to 0700, while the parent made by the
// test keeps its 0755.
TEST(CreateFolders, ClosesAnExistingDataFolderButNotTheLevelsAboveIt)
{
    TempFolder tmp;
    const mode_t old = ::umask(022);
    ::mkdir((tmp / "share").c_str(), 0755);
    ::mkdir((tmp / "share/Quillimore").c_str(), 0755);
    EXPECT_TRUE(qp::createFolders(tmp / "share/Quillimore"));
    ::umask(old);
    struct stat st{};
    ASSERT_EQ(::stat((tmp / "share/Quillimore").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat((tmp / "share").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0755u);
}

TEST(CreateFolders, FailsWhenALevelIsAFile)
{
    TempFolder tmp;
    std::ofstream(tmp / "file") << "x";
    // The file in the middle of the path makes the call fail rather than replace the file.
    EXPECT_FALSE(qp::createFolders(tmp / "file/sub"));
    // An empty path is a failure, not a request for the current folder.
    EXPECT_FALSE(qp::createFolders(""));
}

// The listing holds bare names, not full paths, and includes a symbolic link that leads to a
// regular file.
TEST(ListFiles, ListsOnlyRegularFiles)
{
    TempFolder tmp;
    std::ofstream(tmp / "b.bin") << "x";
    std::ofstream(tmp / "a.bin") << "x";
    ::mkdir((tmp / "dir.bin").c_str(), 0755);
    ::symlink((tmp / "a.bin").c_str(), (tmp / "link.bin").c_str());
    auto names = qp::listFiles(tmp.path());
    // Sorted before comparing, since directory order is not defined.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a.bin", "b.bin", "link.bin"}));
    // A missing folder gives an empty list rather than an error.
    EXPECT_TRUE(qp::listFiles(tmp / "missing").empty());
}

TEST(PathExists, OnlyAMissingEntryCountsAsAbsent)
{
    TempFolder tmp;
    std::ofstream(tmp / "f") << "x";
    ::symlink((tmp / "nowhere").c_str(), (tmp / "dangling").c_str());
    EXPECT_TRUE(qp::pathExists(tmp / "f"));
    // A dangling link still counts as present, so the check looks at the entry itself, not at its
    // target.
    EXPECT_TRUE(qp::pathExists(tmp / "dangling"));
    EXPECT_FALSE(qp::pathExists(tmp / "missing"));
    // A path below a plain file counts as absent rather than as an error of its own.
    EXPECT_FALSE(qp::pathExists(tmp / "f/below-a-file"));
}

TEST(FolderOf, CutsAtTheLastSeparator)
{
    EXPECT_EQ(qp::folderOf("/a/b/c.bin"), "/a/b");
    // A file directly under the root keeps "/" as its folder instead of an empty string.
    EXPECT_EQ(qp::folderOf("/c.bin"), "/");
    // A name with no separator has no folder part and gives "".
    EXPECT_EQ(qp::folderOf("c.bin"), "");
}

// Tests of the whole-file read and the temporary-then-rename replacement.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "plugin/FileReplace.h"

using namespace quillimore;
namespace fs = std::filesystem;

namespace {

// Fixture that gives each test its own new folder under the system temp directory and deletes it,
// with everything inside, after the test.
class TempFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp swaps the six trailing X characters for unique ones and creates the folder, so the
    // pattern string becomes the real path. A null result means no folder was made, and the test
    // stops.
    std::string pattern = (fs::temp_directory_path() / "quillimore-presets-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ec;
    // Owner rights are added back first, so removal still works if a test left the folder without
    // write permission. Errors go to ec, so tear-down never throws.
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  // Counts only the direct entries of d, without recursing. The tests use it to show that nothing
  // is left beside the target, such as a temporary file.
  int entriesIn(const fs::path& d) const {
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(d)) ++n;
    return n;
  }
  fs::path dir_;
};

std::string bigText() {
  std::string s;
  // The size is checked before each append, so the result is the first length at or past 10000
  // bytes, built from lines like "p1 0\tname\n".
  for (int i = 0; s.size() < 10000; ++i) s += "p1 " + std::to_string(i) + "\tname\n";
  return s;
}

}  // namespace

using FileReplace = TempFolder;

TEST_F(FileReplace, CreatesMissingFoldersAndReadsBackWhole) {
  // Neither parent folder exists yet, so a true result shows that replaceFileContents creates the
  // missing folders itself.
  const std::string path = (dir_ / "VemoAudio" / "Quillimore" / "presets.txt").string();
  const std::string text = bigText();  // more than two read pieces
  ASSERT_TRUE(replaceFileContents(path, text));
  const auto back = readWholeFile(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(*back, text);
  EXPECT_EQ(entriesIn(dir_ / "VemoAudio" / "Quillimore"), 1);  // no temporary file left
}

TEST_F(FileReplace, ReplacesAnExistingFileAndLeavesNoTemporary) {
  const std::string path = (dir_ / "presets.txt").string();
  ASSERT_TRUE(replaceFileContents(path, "old\n"));
  ASSERT_TRUE(replaceFileContents(path, "new\n"));
  EXPECT_EQ(readWholeFile(path).value_or(""), "new\n");
  ASSERT_TRUE(replaceFileContents(path, ""));
  // The fallback "missing" tells an empty file apart from a failed read. With value_or("") both
  // would compare equal to "".
  EXPECT_EQ(readWholeFile(path).value_or("missing"), "");
  EXPECT_EQ(entriesIn(dir_), 1);
}

TEST_F(FileReplace, MissingFileReadsAsNothing) {
  EXPECT_FALSE(readWholeFile((dir_ / "nope.txt").string()).has_value());
}

TEST_F(FileReplace, FailedRenameKeepsTheOldTargetAndRemovesTheTemporary) {
  // A folder in the file's place: the rename cannot succeed, whoever runs the test.
  const fs::path target = dir_ / "presets.txt";
  // The target is a non-empty folder, so a rename onto it cannot succeed. The test expects false,
  // the folder and its content untouched, and no temporary left in dir_.
  fs::create_directory(target);
  fs::path keep = target / "inside";
  std::ofstream(keep) << "kept";
  EXPECT_FALSE(replaceFileContents(target.string(), "new\n"));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(readWholeFile(keep.string()).value_or(""), "kept");
  EXPECT_EQ(entriesIn(dir_), 1);
}

TEST_F(FileReplace, UnwritableFolderGivesACleanFalse) {
  // A regular file where the folder should be fails for every user, root included.
  const fs::path blocker = dir_ / "blocked";
  std::ofstream(blocker) << "x";
  // The parent path is a regular file, so no folder can be made there and no temporary can be
  // written in it.
  EXPECT_FALSE(replaceFileContents((blocker / "presets.txt").string(), "new\n"));
  EXPECT_EQ(entriesIn(dir_), 1);
}

TEST_F(FileReplace, ReadOnlyFolderGivesACleanFalseAndKeepsTheOldFile) {
  // Permission bits do not stop root, so the read-only case cannot fail for root and is skipped.
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  const std::string path = (dir_ / "presets.txt").string();
  ASSERT_TRUE(replaceFileContents(path, "old\n"));
  // Read and execute without write: the old file can still be read, but no new entry, such as a
  // temporary, can be created in the folder.
  fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(replaceFileContents(path, "new\n"));
  fs::permissions(dir_, fs::perms::owner_all);
  EXPECT_EQ(readWholeFile(path).value_or(""), "old\n");
  EXPECT_EQ(entriesIn(dir_), 1);
}

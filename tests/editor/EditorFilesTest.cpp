// The editor's small files: their names, their contents, the two folder levels made for them,
// and the once-only writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "editor/EditorFiles.h"
#include "tests/editor/EditorFixture.h"

namespace quillimore::test {
namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class EditorFiles : public EditorFixture {
protected:
    fs::path product() const { return editorFolder(); }
};

TEST_F(EditorFiles, NamesAndContents) {
    EXPECT_EQ(qlui::hintsLangFilePath(), (product() / "hints-lang.txt").string());
    EXPECT_EQ(qlui::tourFilePath(), (product() / "tour-done.txt").string());
    EXPECT_EQ(qlui::firstRunFilePath(), (product() / "first-run-done.txt").string());

    fs::remove_all(dataHome / "VemoAudio");
    qlui::saveTourDone();  // a fresh profile: both levels are made
    qlui::saveFirstRunDone();
    EXPECT_EQ(contents(product() / "tour-done.txt"), "done\n");
    EXPECT_EQ(contents(product() / "first-run-done.txt"), "done\n");
    const char* codes[] = {"EN\n", "FR\n", "DE\n", "ES\n", "IT\n", "PT\n"};
    for (int lang = 0; lang < 6; ++lang) {
        qlui::saveHintLanguage(lang);  // each click rewrites the file whole
        EXPECT_EQ(contents(product() / "hints-lang.txt"), codes[lang]);
    }
    qlui::saveHintLanguage(6);
    EXPECT_EQ(contents(product() / "hints-lang.txt"), "PT\n");
    EXPECT_TRUE(qlui::fileOpensForReading(qlui::tourFilePath()));
    EXPECT_EQ(qlui::readFileHead(qlui::hintsLangFilePath(), 7), "PT\n");
    EXPECT_EQ(qlui::readFileHead((folder / "missing").string(), 7), "");
}

TEST_F(EditorFiles, OnlyTheTwoLevelsAboveTheFileAreMade) {
    struct Case {
        const char* path;    // under the fixture's folder
        const char* made;    // the folder that must exist afterwards ("" for none)
        const char* absent;  // a folder that must not
    } cases[] = {
        {"Maker/Product/file.txt", "Maker/Product", ""},
        {"base/Maker/Product/file.txt", "", "base"},   // the base folder is never made
        {"Mk\\Pr/file.txt", "Mk\\Pr", ""},             // the last of '/' or '\' separates
        {"file.txt", "", ""},
    };
    for (const Case& c : cases) {
        qlui::ensureConfigDir((folder / c.path).string());
        if (*c.made) {
            EXPECT_TRUE(fs::is_directory(folder / c.made)) << c.path;
        }
        if (*c.absent) {
            EXPECT_FALSE(fs::exists(folder / c.absent)) << c.path;
        }
    }
    fs::create_directories(folder / "Have");
    qlui::ensureConfigDir((folder / "Have/New/f").string());  // the maker's folder already exists
    EXPECT_TRUE(fs::is_directory(folder / "Have/New"));
}

TEST_F(EditorFiles, TheFilesAndTheirFoldersAreTheUsersAloneWhateverTheUmask) {
    fs::remove_all(dataHome / "VemoAudio");
    const mode_t old = ::umask(0);
    qlui::saveTourDone();
    qlui::saveHintLanguage(2);
    ::umask(old);
    const auto mode = [](const fs::path& p) {
        struct stat st{};
        return ::stat(p.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0u;
    };
    EXPECT_EQ(mode(dataHome / "VemoAudio"), 0700u);
    EXPECT_EQ(mode(product()), 0700u);
    EXPECT_EQ(mode(product() / "tour-done.txt"), 0600u);
    EXPECT_EQ(mode(product() / "hints-lang.txt"), 0600u);
}

TEST_F(EditorFiles, AFifoUnderAFilesNameReadsAsNothingAndNeverHangs) {
    qlui::saveTourDone();  // makes the folders
    ASSERT_EQ(::mkfifo(qlui::hintsLangFilePath().c_str(), 0600), 0);
    // In a child under an alarm, so a hang fails the test instead of stopping the run.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::alarm(10);
        ::_exit(qlui::readFileHead(qlui::hintsLangFilePath(), 7).empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    qlui::saveHintLanguage(1);  // a write replaces the FIFO, never waits on it
    EXPECT_EQ(qlui::readFileHead(qlui::hintsLangFilePath(), 7), "FR\n");
}

TEST_F(EditorFiles, TheTourIsMarkedSeenOncePerEditor) {
    QuillimoreUI& ui = open(makePlug(), false);
    ui.markTourSeen();
    EXPECT_TRUE(ui.tourDone);
    fs::remove(product() / "tour-done.txt");
    ui.markTourSeen();  // the member alone prevents a second write
    EXPECT_FALSE(fs::exists(product() / "tour-done.txt"));
    QuillimoreUI& next = open(makePlug(), false);
    next.markTourSeen();
    EXPECT_EQ(contents(product() / "tour-done.txt"), "done\n");
}

TEST_F(EditorFiles, AFolderWithoutWriteAccessFailsQuietly) {
    ::setenv("XDG_DATA_HOME", (folder / "not-there").c_str(), 1);  // the base folder is missing
    qlui::saveTourDone();
    qlui::saveHintLanguage(1);
    EXPECT_FALSE(fs::exists(folder / "not-there"));
    EXPECT_FALSE(qlui::fileOpensForReading(qlui::tourFilePath()));
}

}  // namespace
}  // namespace quillimore::test

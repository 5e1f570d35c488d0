// The editor's small files: their names, their contents, the folder levels made for them,
// and the once-only writes.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

TEST_F(EditorFiles, EveryMissingLevelAboveTheFileIsMade) {
    struct Case {
        const char* path;    // under the fixture's folder
        const char* made;    // the folder that must exist afterwards ("" for none)
        const char* absent;  // a folder that must not
    } cases[] = {
        {"Maker/Product/file.txt", "Maker/Product", ""},
        {"base/Maker/Product/file.txt", "base/Maker/Product", ""},  // the base levels too
        {"Mk\\Pr/file.txt", "Mk\\Pr", ""},                          // the last of '/' or '\' separates
        {"file.txt", "", ""},
        {"Only/file.txt", "Only", "Only/file.txt"},                 // never the file's own name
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

TEST_F(EditorFiles, AFolderThatCannotBeMadeFailsQuietly) {
    // A file where a level should be: no one, root included, can make the folders below it.
    std::ofstream(folder / "a-file") << "x";
    ::setenv("XDG_DATA_HOME", (folder / "a-file/share").c_str(), 1);
    qlui::saveTourDone();
    qlui::saveHintLanguage(1);
    EXPECT_EQ(contents(folder / "a-file"), "x");
    EXPECT_FALSE(qlui::fileOpensForReading(qlui::tourFilePath()));
    EXPECT_EQ(qlui::readFileHead(qlui::hintsLangFilePath(), 7), "");
}

// A new account: the data folder the editor's files go in, and any number of the folders above
// it, do not exist yet. HOME is the test's own while it runs.
class EditorFilesOnANewAccount : public EditorFiles {
protected:
    void SetUp() override {
        EditorFiles::SetUp();
        if (const char* home = std::getenv("HOME")) savedHome = home;
        fs::remove_all(dataHome);
    }
    void TearDown() override {
        if (savedHome) {
            ::setenv("HOME", savedHome->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
        EditorFiles::TearDown();
    }

    // Points XDG_DATA_HOME at xdg, or, when xdg is empty, unsets it and points HOME at home.
    void useAccount(const std::string& xdg, const std::string& home) {
        if (xdg.empty()) {
            ::unsetenv("XDG_DATA_HOME");
            ::setenv("HOME", (folder / home).c_str(), 1);
        } else {
            ::setenv("XDG_DATA_HOME", (folder / xdg).c_str(), 1);
        }
    }

    static unsigned modeOf(const fs::path& p) {
        struct stat st{};
        return ::lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? (st.st_mode & 0777) : 0u;
    }

    std::optional<std::string> savedHome;
};

struct Account {
    const char* what;
    const char* xdg;                  // XDG_DATA_HOME under the test's folder ("" unset)
    const char* home;                 // HOME under the test's folder, when XDG_DATA_HOME is unset
    std::vector<const char*> levels;  // every level that is missing, outermost first
    mode_t umask;
};

const Account kNewAccounts[] = {
    {"XDG_DATA_HOME several levels down", "fresh/data/home", "",
     {"fresh", "fresh/data", "fresh/data/home", "fresh/data/home/VemoAudio", "fresh/data/home/VemoAudio/Quillimore"},
     0277},  // the umask would leave even the owner unable to write into a folder made by mkdir
    {"HOME without .local", "", "home",
     {"home/.local", "home/.local/share", "home/.local/share/VemoAudio", "home/.local/share/VemoAudio/Quillimore"},
     022},
    {"HOME itself not made yet", "", "gone/user",
     {"gone", "gone/user", "gone/user/.local", "gone/user/.local/share", "gone/user/.local/share/VemoAudio",
      "gone/user/.local/share/VemoAudio/Quillimore"},
     0},
};

struct Writer {
    const char* what;
    void (*save)();
    bool (*readBack)();  // as the next editor reads it on its first frames
};

const Writer kWriters[] = {
    {"tour done", [] { qlui::saveTourDone(); }, [] { return qlui::fileOpensForReading(qlui::tourFilePath()); }},
    {"first run done", [] { qlui::saveFirstRunDone(); },
     [] { return qlui::fileOpensForReading(qlui::firstRunFilePath()); }},
    {"hint language", [] { qlui::saveHintLanguage(3); },
     [] { return qlui::readFileHead(qlui::hintsLangFilePath(), 7) == "ES\n"; }},
};

TEST_F(EditorFilesOnANewAccount, EachWriterMakesEveryMissingLevelTheUsersAlone) {
    for (const Account& a : kNewAccounts) {
        for (const Writer& w : kWriters) {
            const std::string where = std::string(a.what) + ", " + w.what;
            const fs::path outermost = folder / a.levels.front();
            fs::remove_all(outermost);
            fs::create_directories(outermost.parent_path());
            useAccount(a.xdg, a.home);
            const mode_t old = ::umask(a.umask);
            w.save();
            ::umask(old);
            for (const char* level : a.levels) {
                EXPECT_EQ(modeOf(folder / level), 0700u) << where << ": " << level;
            }
            EXPECT_TRUE(w.readBack()) << where;
        }
    }
}

TEST_F(EditorFilesOnANewAccount, AFolderThatAlreadyExistsKeepsItsMode) {
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, mode_t>> existing;  // made first, outermost first
        std::vector<const char*> made;                          // made by the write
    } cases[] = {
        {"a base shared with others", {{"shared", 0755}}, {"shared/VemoAudio", "shared/VemoAudio/Quillimore"}},
        {"a base with others' bits only", {{"shared", 0711}, {"shared/VemoAudio", 0751}},
         {"shared/VemoAudio/Quillimore"}},
        {"a data folder left open by an earlier version",
         {{"shared", 0755}, {"shared/VemoAudio", 0750}, {"shared/VemoAudio/Quillimore", 0775}},
         {}},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "shared");
        const mode_t old = ::umask(0);
        for (const auto& [level, mode] : c.existing) {
            ASSERT_EQ(::mkdir((folder / level).c_str(), mode), 0) << c.what << ": " << level;
        }
        useAccount("shared", "");
        qlui::saveFirstRunDone();
        ::umask(old);
        for (const auto& [level, mode] : c.existing) {
            EXPECT_EQ(modeOf(folder / level), static_cast<unsigned>(mode)) << c.what << ": " << level;
        }
        for (const char* level : c.made) {
            EXPECT_EQ(modeOf(folder / level), 0700u) << c.what << ": " << level;
        }
        EXPECT_TRUE(qlui::fileOpensForReading(qlui::firstRunFilePath())) << c.what;
    }
}

TEST_F(EditorFilesOnANewAccount, NothingIsMadeAmongLevelsOfAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user (chown) takes root";
    constexpr uid_t kOther = 65534;
    struct Case {
        const char* what;
        std::vector<const char*> others;  // levels made and given to another user, outermost first
        const char* absent;               // under the base: what the writes must not make
    } cases[] = {
        {"the maker's level", {"base/VemoAudio"}, "base/VemoAudio/Quillimore"},
        {"the product's level", {"base/VemoAudio", "base/VemoAudio/Quillimore"},
         "base/VemoAudio/Quillimore/tour-done.txt"},
    };
    for (const Case& c : cases) {
        fs::remove_all(folder / "base");
        fs::create_directories(folder / "base");
        for (const char* level : c.others) {
            ::mkdir((folder / level).c_str(), 0777);
            ::chmod((folder / level).c_str(), 0777);
            ASSERT_EQ(::chown((folder / level).c_str(), kOther, kOther), 0) << level;
        }
        useAccount("base", "");
        qlui::saveTourDone();
        qlui::saveFirstRunDone();
        qlui::saveHintLanguage(1);
        EXPECT_FALSE(fs::exists(folder / c.absent)) << c.what;
        EXPECT_FALSE(qlui::fileOpensForReading(qlui::tourFilePath())) << c.what;
    }
}

TEST_F(EditorFilesOnANewAccount, ASkippedTourStaysSkippedAtTheNextOpening) {
    useAccount("fresh/data/home", "");
    QuillimoreUI& first = open(makePlug(), false);
    EXPECT_TRUE(build().tourVisible);
    first.markTourSeen();
    open(makePlug(), false);
    EXPECT_FALSE(build().tourVisible);
}

}  // namespace
}  // namespace quillimore::test

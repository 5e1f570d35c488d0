// OwnFolders: the instrument's maker and product levels of the data folder are used only while
// they are the user's, and every file road of the platform layer keeps out of them otherwise.
#include "platform/OwnFolders.h"

#include "platform/FileLock.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "platform/Report.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace qp = quillimore::platform;
using quillimore::testing::TempFolder;

namespace {

// A user id other than the test's own, used only in the cases that need root; chown to it is what
// makes a level another user's.
constexpr uid_t kOther = 65534;

// Collects every message the report sink receives so a test can count how often a refusal was
// said; the severity is ignored.
std::vector<std::string> gReports;
void keepReport(qp::Severity, const char* message) { gReports.emplace_back(message); }

// One row per layout: make builds entries under a fresh base folder, path is what checkOwnFolders
// is given, and refusedLevel is the level it should name in its out-parameter.
struct Layout {
    const char* what;
    std::function<void(const TempFolder&)> make; // under the base folder
    const char* path;                            // checked, below the base folder
    qp::OwnFolderCheck expected;
    const char* refusedLevel;                    // below the base folder, "" when Ok
    bool needsRoot;                              // giving a level to another user takes root
};

// chmod after mkdir sets 0777 whatever the umask; mkdir's result is not checked, so a level that
// already exists is simply re-moded.
void folder(const std::string& path, uid_t owner = ::geteuid())
{
    ::mkdir(path.c_str(), 0777);
    ::chmod(path.c_str(), 0777);
    // chown runs only when another owner is asked for, which needs root; an ASSERT failure here
    // returns from this helper alone, though gtest still records it.
    if (owner != ::geteuid()) {
        ASSERT_EQ(::chown(path.c_str(), owner, owner), 0) << path;
    }
}

// Only levels named exactly "VemoAudio" and "VemoAudio/Quillimore" are judged: the "elsewhere" and
// "VemoAudioX" rows belong to another user yet still expect Ok.
const Layout kLayouts[] = {
    {"nothing made yet", [](const TempFolder&) {}, "VemoAudio/Quillimore", qp::OwnFolderCheck::Ok, "", false},
    {"both levels the user's",
     [](const TempFolder& t) {
         folder(t / "VemoAudio");
         folder(t / "VemoAudio/Quillimore");
     },
     "VemoAudio/Quillimore/memories", qp::OwnFolderCheck::Ok, "", false},
    {"a path without the instrument's levels", [](const TempFolder& t) { folder(t / "elsewhere", kOther); },
     "elsewhere/Quillimore", qp::OwnFolderCheck::Ok, "", true},
    {"names that only begin like the levels", [](const TempFolder& t) { folder(t / "VemoAudioX", kOther); },
     "VemoAudioX/Quillimore", qp::OwnFolderCheck::Ok, "", true},
    {"the maker's level is a file", [](const TempFolder& t) { std::ofstream(t / "VemoAudio") << "x"; },
     "VemoAudio/Quillimore", qp::OwnFolderCheck::NotAFolder, "VemoAudio", false},
    {"a link of the user's to a folder of the user's",
     [](const TempFolder& t) {
         folder(t / "real");
         // The link and the folder it leads to are both the user's, so a link at the maker's level
         // is accepted.
         ASSERT_EQ(::symlink((t / "real").c_str(), (t / "VemoAudio").c_str()), 0);
     },
     "VemoAudio/Quillimore", qp::OwnFolderCheck::Ok, "", false},
    {"the maker's level made first by another user", [](const TempFolder& t) { folder(t / "VemoAudio", kOther); },
     "VemoAudio/Quillimore", qp::OwnFolderCheck::NotOwned, "VemoAudio", true},
    {"the product's level another user's",
     [](const TempFolder& t) {
         folder(t / "VemoAudio");
         folder(t / "VemoAudio/Quillimore", kOther);
     },
     "VemoAudio/Quillimore/presets.txt", qp::OwnFolderCheck::NotOwned, "VemoAudio/Quillimore", true},
    {"a link of the user's to another user's folder",
     [](const TempFolder& t) {
         folder(t / "theirs", kOther);
         // Here the link is the user's but its target is not; the expected NotOwned shows the
         // owner of what the link reaches decides, while the refused level is reported by the
         // link's own name.
         ASSERT_EQ(::symlink((t / "theirs").c_str(), (t / "VemoAudio").c_str()), 0);
     },
     "VemoAudio/Quillimore", qp::OwnFolderCheck::NotOwned, "VemoAudio", true},
};

} // namespace

TEST(OwnFolders, OnlyTheUsersOwnMakerAndProductLevelsAreUsable)
{
    const bool root = ::geteuid() == 0;
    int skipped = 0;
    for (const Layout& l : kLayouts) {
        SCOPED_TRACE(l.what);
        // Layouts that need another user's folder are counted and skipped without root, so the
        // others still run.
        if (l.needsRoot && !root) {
            ++skipped;
            continue;
        }
        TempFolder base;
        l.make(base);
        std::string level;
        // checkOwnFolders fills level with the first refused level; on Ok it must stay empty.
        EXPECT_EQ(qp::checkOwnFolders(base / l.path, level), l.expected);
        // A refusedLevel of "" has a zero first character and means an empty level is expected;
        // otherwise the level is the full path under this base.
        EXPECT_EQ(level, *l.refusedLevel ? base / l.refusedLevel : std::string());
    }
    // The skip comes after the loop, so the layouts that ran are still checked before the test is
    // marked skipped.
    if (skipped > 0)
        GTEST_SKIP() << skipped << " layouts need a folder of another user, which only root can make";
}

// With the maker's level another user's, nothing of the platform layer reads, lists, makes,
// writes or locks anything there, and the refusal is said once, naming the level.
TEST(OwnFolders, NoFileRoadEntersAFolderOfAnotherUser)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user (chown) takes root";
    TempFolder base;
    folder(base / "VemoAudio", kOther);
    folder(base / "VemoAudio/Quillimore", kOther);
    const std::string store = base / "VemoAudio/Quillimore";
    const std::string planted = store + "/presets.txt";
    // A presets file is planted and given to the other user, so any read of it would be visible as
    // returned text.
    std::ofstream(planted) << "p1 1\tPlanted\n";
    ASSERT_EQ(::chown(planted.c_str(), kOther, kOther), 0);

    gReports.clear();
    qp::setReportSink(&keepReport);
    std::string text;
    // The read is refused outright with errno set to EACCES, and the output string is left
    // untouched.
    EXPECT_EQ(qp::readRegularFile(planted, text), qp::ReadResult::Refused);
    EXPECT_EQ(errno, EACCES);
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(qp::canOpenForReading(planted));
    EXPECT_TRUE(qp::listFiles(store).empty());
    EXPECT_FALSE(qp::createFolders(store + "/memories"));
    EXPECT_FALSE(qp::replaceFile(store + "/memory.bin", "x", 1));
    // Constructing the lock is itself the attempt; it must not be held, and its reason must
    // mention another user.
    const qp::FileLock lock(store + "/presets.lock", 0);
    EXPECT_FALSE(lock.held());
    EXPECT_NE(lock.whyNotHeld().find("another user"), std::string::npos) << lock.whyNotHeld();
    qp::setReportSink(nullptr);

    struct stat st{};
    // lstat is used so that even a link left under these names would show that something was made
    // inside.
    EXPECT_NE(::lstat((store + "/memories").c_str(), &st), 0) << "a level was made inside";
    EXPECT_NE(::lstat((store + "/memory.bin").c_str(), &st), 0);
    EXPECT_NE(::lstat((store + "/presets.lock").c_str(), &st), 0);
    // Six separate calls were refused, yet the sink must have heard exactly one report.
    ASSERT_EQ(gReports.size(), 1u) << "said once, however often asked";
    // The report names the maker's level, the first one refused, although the product level is
    // another user's as well.
    EXPECT_NE(gReports[0].find(base / "VemoAudio belongs to another user"), std::string::npos) << gReports[0];

    // Given back to the user, the folder is used again, and a later refusal is said again.
    ASSERT_EQ(::chown((base / "VemoAudio").c_str(), 0, 0), 0);
    ASSERT_EQ(::chown(store.c_str(), 0, 0), 0);
    EXPECT_TRUE(qp::createFolders(store + "/memories"));
    EXPECT_EQ(qp::readRegularFile(planted, text), qp::ReadResult::Read);
    // Only the product level goes back to the other user, and after the folder was usable again a
    // new refusal must be reported once more.
    ASSERT_EQ(::chown(store.c_str(), kOther, kOther), 0);
    gReports.clear();
    qp::setReportSink(&keepReport);
    EXPECT_FALSE(qp::createFolders(store));
    qp::setReportSink(nullptr);
    EXPECT_EQ(gReports.size(), 1u);
}

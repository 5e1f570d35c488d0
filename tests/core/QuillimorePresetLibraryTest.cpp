// Tests of the user preset library through the plug-in: save, rename and delete keep the preset
// name in step, the combined index and the edited flag follow, and two instances in two
// processes see each other's changes through the region's user-presets revision.
#include "platform/Report.h"
#include "plugin/FactoryPreset.h"
#include "plugin/ParamId.h"
#include "plugin/UserPresetFile.h"
#include "tests/support/PluginFixture.h"
#include "tests/support/WaitUntil.h"

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quillimore::test {
namespace {

using UserPresetLibrary = PluginFixture;

std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Ticks `p` until its memory is open. A save announces itself through the region only while the
// memory is open, and an open can be put off for a moment by another process opening or
// building the same region at the same time.
bool tickUntilOpen(TestPlug& p) {
    return quillimore::test::waitUntil([&] {
        p.OnIdle();
        return p.machine.isOpen();
    });
}

TEST_F(UserPresetLibrary, SaveRenameAndDeleteKeepThePresetNameAndIndexInStep) {
    TestPlug& p = makePlug();
    p.OnIdle();
    EXPECT_EQ(p.uiPresetCount(), 85);
    EXPECT_EQ(p.uiPresetAbsIndex(), 0) << "a new instance carries \"Init\"";

    p.setParam(kCutoff, 900.0);
    ASSERT_TRUE(p.savePreset("Mine"));
    EXPECT_EQ(p.uiPresetName(), "Mine");
    EXPECT_EQ(p.uiPresetAbsIndex(), 85);
    EXPECT_FALSE(p.presetEdited());
    ASSERT_TRUE(p.savePreset("Second"));
    EXPECT_EQ(p.uiPresetAbsIndex(), 86) << "a new name is appended";
    p.setParam(kCutoff, 1200.0);
    ASSERT_TRUE(p.savePreset("Mine"));
    EXPECT_EQ(p.uiPresetAbsIndex(), 85) << "an existing name is replaced in place";
    EXPECT_EQ(p.uiUserPresetNames(), (std::vector<std::string>{"Mine", "Second"}));

    ASSERT_TRUE(p.renamePresetByName("Mine", "Ours"));
    EXPECT_EQ(p.uiPresetName(), "Ours") << "the current preset follows its rename";
    const std::string before = fileText(folder / "presets.txt");
    for (const char* refused : {"Init", "Second", "Ours", ""}) {
        EXPECT_FALSE(p.renamePresetByName("Ours", refused)) << refused;
    }
    EXPECT_EQ(fileText(folder / "presets.txt"), before) << "a refused rename writes nothing";

    ASSERT_TRUE(p.deletePresetByName("Ours"));
    EXPECT_EQ(p.uiPresetName(), "");
    EXPECT_EQ(p.uiPresetAbsIndex(), -1);
    EXPECT_FALSE(p.presetEdited()) << "no preset, nothing edited";
    EXPECT_EQ(p.uiUserPresetNames(), std::vector<std::string>{"Second"});
    EXPECT_FALSE(p.deletePresetByName("Ours"));
}

TEST_F(UserPresetLibrary, NamesThatCannotComeBackFromTheFileAreRefused) {
    TestPlug& p = makePlug();
    ASSERT_TRUE(p.savePreset("Kept"));
    const std::string before = fileText(folder / "presets.txt");
    for (const char* name : {"two\nlines", "ends in CR\r", "Worn threshold"}) {
        EXPECT_FALSE(p.savePreset(name)) << name;
        EXPECT_FALSE(p.renamePresetByName("Kept", name)) << name;
    }
    EXPECT_EQ(fileText(folder / "presets.txt"), before);
    EXPECT_EQ(p.uiPresetName(), "Kept");
    EXPECT_TRUE(p.savePreset("init")) << "names compare byte for byte";
    EXPECT_TRUE(p.savePreset("tab\tinside"));
    p.OnIdle();
    EXPECT_EQ(p.uiUserPresetNames(), (std::vector<std::string>{"Kept", "init", "tab\tinside"}));
}

TEST_F(UserPresetLibrary, AUserPresetWithAFactoryNameIsShadowedByTheFactoryRow) {
    UserPreset odd;
    odd.name = "Init";
    odd.values[kCutoff] = 500.0;
    odd.has[kCutoff] = true;
    ASSERT_TRUE(writeUserPresetFile(presetsFilePath(folder.string()), {odd}));
    TestPlug& p = makePlug();
    p.OnIdle();
    EXPECT_EQ(p.uiPresetCount(), 86);
    p.recallUserPreset("Init", false);
    EXPECT_EQ(p.GetParam(kCutoff)->Value(), 500.0);
    EXPECT_EQ(p.uiPresetAbsIndex(), 0);
    EXPECT_TRUE(p.presetEdited()) << "compared with the factory row, not the user preset";
    const int gen = p.generation.load();
    p.recallUserPreset("nobody", false);
    EXPECT_EQ(p.generation.load(), gen);
    EXPECT_EQ(p.uiPresetName(), "Init") << "an unknown name changes nothing";
}

TEST_F(UserPresetLibrary, TwoProcessesSeeEachOthersChangesThroughTheSharedRevision) {
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(go[1]);
        int code = 0;
        {
            TestPlug b(folder.string(), region);
            if (!tickUntilOpen(b)) code = 14;
            char byte = 0;
            if (::read(go[0], &byte, 1) != 1) code = 10;  // the parent has read its empty list
            if (code == 0 && !b.savePreset("from child")) code = 11;
            if (code == 0 && !quillimore::test::waitUntil([&] {
                    b.OnIdle();
                    return contains(b.uiUserPresetNames(), "from parent");
                })) {
                code = 12;
            }
            if (code == 0 && b.uiPresetCount() != 87) code = 13;
        }
        ::_exit(code);
    }
    ::close(go[0]);
    TestPlug& a = makePlug();
    const bool open = tickUntilOpen(a);
    if (!open) {
        ::close(go[1]);  // the child reads the end of the pipe and leaves
        ::waitpid(child, nullptr, 0);
    }
    ASSERT_TRUE(open);
    EXPECT_TRUE(a.uiUserPresetNames().empty());
    const uint64_t revision = a.machine.presetsRevision();
    ASSERT_EQ(::write(go[1], "g", 1), 1);
    ::close(go[1]);

    // The list was loaded once; only the revision raised by the other process reloads it.
    EXPECT_TRUE(quillimore::test::waitUntil([&] {
        a.OnIdle();
        return contains(a.uiUserPresetNames(), "from child");
    }));
    EXPECT_GT(a.machine.presetsRevision(), revision);
    EXPECT_TRUE(a.savePreset("from parent"));

    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child: 10 no go, 11 save refused, 12 the parent's preset not seen, 13 wrong count, 14 memory never opened";
    a.OnIdle();
    EXPECT_EQ(a.uiUserPresetNames(), (std::vector<std::string>{"from child", "from parent"}));
}

TEST_F(UserPresetLibrary, TwoProcessesSavingManyPresetsAtOnceLoseNone) {
    // Each save re-reads the file, adds its preset and rewrites the file: without a lock
    // shared across processes, one side's rewrite drops what the other added meanwhile.
    constexpr int kEach = 200;
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    auto saveMany = [&](const std::string& prefix) {
        TestPlug p(folder.string(), region);
        int failed = 0;
        for (int i = 0; i < kEach; ++i)
            if (!p.savePreset(prefix + std::to_string(i))) ++failed;
        return failed;
    };
    std::vector<pid_t> children;
    for (const char* prefix : {"left ", "right "}) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(go[1]);
            char byte = 0;
            if (::read(go[0], &byte, 1) != 0) ::_exit(100);  // waits until the parent closes
            ::_exit(std::min(saveMany(prefix), 99));
        }
        children.push_back(child);
    }
    ::close(go[0]);
    ::close(go[1]);  // both start together
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "saves that reported false";
    }
    std::vector<UserPreset> list;
    ASSERT_TRUE(loadUserPresetFile(presetsFilePath(folder.string()), list));
    std::set<std::string> names;
    for (const UserPreset& p : list) names.insert(p.name);
    EXPECT_EQ(list.size(), size_t{2 * kEach});
    for (const char* prefix : {"left ", "right "})
        for (int i = 0; i < kEach; ++i)
            EXPECT_TRUE(names.count(prefix + std::to_string(i))) << prefix << i << " was lost";
}

TEST_F(UserPresetLibrary, ASaveThatCannotHaveTheFileToItselfReportsFalseAndChangesNothing) {
    TestPlug& p = makePlug();
    p.OnIdle();
    ASSERT_TRUE(p.savePreset("Kept"));
    const std::string before = fileText(folder / "presets.txt");
    {
        // Another process (or a stuck one) holds the file's lock for longer than a save waits.
        const UserPresetFileLock other(folder.string());
        ASSERT_TRUE(other.held());
        EXPECT_FALSE(p.savePreset("Lost"));
        EXPECT_FALSE(p.renamePresetByName("Kept", "Other"));
        EXPECT_FALSE(p.deletePresetByName("Kept"));
    }
    EXPECT_EQ(fileText(folder / "presets.txt"), before);
    EXPECT_EQ(p.uiPresetName(), "Kept");
    EXPECT_TRUE(p.savePreset("Landed")) << "the lock is free again";
}

std::vector<std::string> gReports;
void keepReport(platform::Severity, const char* message) { gReports.emplace_back(message); }

// Reports heard while alive.
struct HeardReports {
    HeardReports() {
        gReports.clear();
        platform::setReportSink(&keepReport);
    }
    ~HeardReports() { platform::setReportSink(nullptr); }
    bool any(const std::string& a, const std::string& b) const {
        for (const std::string& m : gReports)
            if (m.find(a) != std::string::npos && m.find(b) != std::string::npos) return true;
        return false;
    }
};

// A library the user cannot read: a file another user owns with no permission for others, as
// a run under sudo leaves it, or a folder in its place. Every change is refused, says why, and
// leaves the file as it was. Root reads any file, so as root the instance runs in a child
// process under another uid, which the file's mode then binds.
TEST_F(UserPresetLibrary, ALibraryThatCannotBeReadIsNeverReplacedAndTheRefusalSaysWhy) {
    constexpr uid_t kOther = 65534;
    const bool root = ::geteuid() == 0;
    const std::string path = presetsFilePath(folder.string());
    const struct {
        const char* what;
        bool asFolder;
        const char* reason;
    } cases[] = {
        {"no permission to read", false, "Permission denied"},
        {"a folder in its place", true, "not a plain file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(path);
        if (c.asFolder) {
            std::filesystem::create_directory(path);
            std::ofstream(path + "/inside") << "kept";
        } else {
            std::ofstream(path) << "p1 1 2 3\tEarlier work\n";
            ::chmod(path.c_str(), 0);
        }
        if (root) {
            ASSERT_EQ(::chown(folder.c_str(), kOther, kOther), 0);
        }
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Nothing of the test machinery here: each check that fails names itself by the code.
            if (root && (::setresgid(kOther, kOther, kOther) != 0 || ::setresuid(kOther, kOther, kOther) != 0))
                ::_exit(90);
            HeardReports heard;
            TestPlug p(folder.string(), region);
            p.OnIdle();
            if (!p.uiUserPresetNames().empty()) ::_exit(1);
            if (!heard.any(path, c.reason)) ::_exit(2);  // the tick's reload says it once
            if (p.savePreset("New")) ::_exit(3);
            if (p.renamePresetByName("Earlier work", "Later")) ::_exit(4);
            if (p.deletePresetByName("Earlier work")) ::_exit(5);
            if (p.uiPresetName() != "Init") ::_exit(6);
            int refusals = 0;
            for (const std::string& m : gReports)
                refusals += m.find("not changed") != std::string::npos && m.find(path) != std::string::npos &&
                            m.find(c.reason) != std::string::npos;
            ::_exit(refusals == 3 ? 0 : 7);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's failed check";
        if (root) {
            ASSERT_EQ(::chown(folder.c_str(), 0, 0), 0);
        }
        if (c.asFolder) {
            EXPECT_EQ(fileText(path + "/inside"), "kept");
        } else {
            ::chmod(path.c_str(), 0600);
            EXPECT_EQ(fileText(path), "p1 1 2 3\tEarlier work\n") << "the library was replaced";
        }
        for (const auto& e : std::filesystem::directory_iterator(folder))
            EXPECT_EQ(e.path().filename().string().find(".tmp."), std::string::npos) << e.path();
    }
}

// A save that cannot take the library's lock because something that is not a lock file stands
// under its name says so, naming the lock and the reason, and changes nothing.
TEST_F(UserPresetLibrary, ALockThatCannotBeTakenRefusesTheChangeAndSaysWhy) {
    TestPlug& p = makePlug();
    p.OnIdle();
    ASSERT_TRUE(p.savePreset("Kept"));
    const std::string before = fileText(folder / "presets.txt");
    const std::string lock = (folder / "presets.lock").string();
    const struct {
        const char* what;
        std::function<void()> make;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); }},
        {"a link", [&] { ASSERT_EQ(::symlink((folder / "elsewhere").c_str(), lock.c_str()), 0); }},
        {"a folder", [&] { std::filesystem::create_directory(lock); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(lock);
        c.make();
        HeardReports heard;
        EXPECT_FALSE(p.savePreset("Lost"));
        EXPECT_FALSE(p.renamePresetByName("Kept", "Other"));
        EXPECT_FALSE(p.deletePresetByName("Kept"));
        EXPECT_EQ(gReports.size(), 3u);
        for (const std::string& m : gReports) {
            EXPECT_NE(m.find(lock + " is not a plain file"), std::string::npos) << m;
            EXPECT_NE(m.find("not changed"), std::string::npos) << m;
        }
        EXPECT_EQ(fileText(folder / "presets.txt"), before);
        EXPECT_FALSE(std::filesystem::exists(folder / "elsewhere")) << "the link was followed";
    }
    std::filesystem::remove_all(lock);
    EXPECT_TRUE(p.savePreset("Landed")) << "a lock file can be made again";
}

TEST_F(UserPresetLibrary, AFileChangedWithoutARevisionIsNotReloaded) {
    TestPlug& a = makePlug();
    a.OnIdle();
    UserPreset sneaked;
    sneaked.name = "by hand";
    sneaked.values[0] = 1.0;
    sneaked.has[0] = true;
    ASSERT_TRUE(writeUserPresetFile(presetsFilePath(folder.string()), {sneaked}));
    a.OnIdle();
    EXPECT_TRUE(a.uiUserPresetNames().empty()) << "the tick reloads only on a new revision";
    a.machine.raisePresetsRevision();
    a.OnIdle();
    EXPECT_EQ(a.uiUserPresetNames(), std::vector<std::string>{"by hand"});
}


// A folder nothing can be written to, for root too (permissions do not bind root, the proc
// file system does): every library change gives a clean false and the instance goes on.
TEST_F(UserPresetLibrary, AStoreFolderThatCannotBeWrittenGivesACleanFalse) {
    plugs.push_back(std::make_unique<TestPlug>("/proc/self/quillimore-read-only/VemoAudio/Quillimore", region));
    TestPlug& p = *plugs.back();
    p.OnIdle();
    EXPECT_FALSE(p.savePreset("Mine"));
    EXPECT_EQ(p.uiPresetName(), "Init") << "the name moves only when the file was written";
    EXPECT_FALSE(p.renamePresetByName("Mine", "Ours"));
    EXPECT_FALSE(p.deletePresetByName("Mine"));
    p.OnIdle();
    EXPECT_TRUE(p.uiUserPresetNames().empty());
    p.recallPreset(3, false);
    EXPECT_EQ(p.uiPresetName(), kFactoryPresets[3].name);
}

}  // namespace
}  // namespace quillimore::test

// The instrument's own levels of the data folder (the maker's and the product's) are used only
// while they are the user's: made first by another user, in a data folder shared with others,
// they are refused with the reason reported, and nothing in them is read, replaced, moved aside
// or added to.
#include "mem/FixedText.h"
#include "mem/MemoryFile.h"
#include "platform/Folders.h"
#include "platform/Report.h"
#include "plugin/UserPresetFile.h"
#include "tests/support/PluginFixture.h"

#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

namespace quillimore::test {
namespace {

constexpr uid_t kOther = 65534;

std::vector<std::string> gReports;
void keepReport(platform::Severity, const char* message) { gReports.emplace_back(message); }

// Every file under `root` with its bytes.
std::map<std::string, std::string> filesUnder(const std::filesystem::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(root)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        files[std::filesystem::relative(e.path(), root).string()] = s.str();
    }
    return files;
}

using DataFolderOwner = PluginFixture;

TEST_F(DataFolderOwner, LevelsAnotherUserMadeFirstAreRefusedAndLeftAsTheyAre) {
    if (::geteuid() != 0) GTEST_SKIP() << "giving a folder to another user (chown) takes root";
    const struct {
        const char* what;
        bool makerTheirs;
        const char* refused;  // the level the report names
        bool library;         // whether they keep a presets.txt there
    } cases[] = {
        {"the maker's level", true, "VemoAudio", true},
        {"the product's level", false, "VemoAudio/Quillimore", true},
        {"the maker's level, no library in it", true, "VemoAudio", false},
        {"the product's level, no library in it", false, "VemoAudio/Quillimore", false},
    };
    constexpr uint64_t kNow = 1'800'000'000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path maker = folder / "VemoAudio";
        const std::filesystem::path store = maker / "Quillimore";
        std::filesystem::remove_all(maker);
        boost::interprocess::shared_memory_object::remove(region.c_str());
        // What the other user keeps there: a library and a memory of their own.
        std::filesystem::create_directories(store);
        if (c.library) std::ofstream(store / "presets.txt") << "p1 1 2 3\tPlanted\n";
        mem::MemoryFileBodyV1 body{};
        body.trace[4] = 7.0;
        body.forgetDays = 7.0;
        body.engravePct = 120.0;
        memfmt::MemoryCartV1 cart{};
        memfmt::MemoryNameV3 name{};
        mem::setFixedText(name.name, "Planted");
        ASSERT_TRUE(mem::saveMemoryFile(store.string(), "memory.bin", body, cart, kNow, &name, nullptr));
        for (const auto& level : {maker, store}) ::chmod(level.c_str(), 0777);
        if (c.makerTheirs) {
            ASSERT_EQ(::chown(maker.c_str(), kOther, kOther), 0);
        }
        ASSERT_EQ(::chown(store.c_str(), kOther, kOther), 0);
        for (const char* file : {"presets.txt", "memory.bin"})
            if (std::filesystem::exists(store / file)) ASSERT_EQ(::chown((store / file).c_str(), kOther, kOther), 0);
        const auto before = filesUnder(folder);

        gReports.clear();
        platform::setReportSink(&keepReport);
        {
            TestPlug p(store.string(), region);
            p.OnIdle();
            EXPECT_TRUE(p.uiUserPresetNames().empty()) << "their library was read";
            ASSERT_TRUE(p.machine.isOpen()) << "the instrument plays with a memory of its own";
            const mem::MemoryState s = memoryOf(p);
            EXPECT_NE(mem::fixedText(s.name.name), "Planted") << "their memory was read";
            EXPECT_EQ(s.trace[4], 0.0);
            EXPECT_FALSE(p.savePreset("Mine"));
            ASSERT_TRUE(p.machine.engrave(nullptr, 0, {}, kNow + 1));
            p.machine.flush(kNow + 1, true);
            p.machine.releaseSlot();
        }
        platform::setReportSink(nullptr);
        EXPECT_EQ(filesUnder(folder), before) << "a file there was written, moved or added";
        struct stat st{};
        EXPECT_NE(::lstat((store / "memories").c_str(), &st), 0);
        // The folder is said not to be used, once: its files are not looked at, so no report
        // speaks of one (a library that "cannot be read" would send the user after a file
        // that may not even be there). Only the save that was asked for says it did not happen.
        int named = 0;
        for (const std::string& m : gReports) {
            named += m.find((folder / c.refused).string() + " belongs to another user") != std::string::npos;
            EXPECT_EQ(m.find("presets.txt"), std::string::npos) << m;
            EXPECT_EQ(m.find("memory.bin"), std::string::npos) << m;
        }
        EXPECT_EQ(named, 1) << "the refused level is not named once";
    }
}

}  // namespace
}  // namespace quillimore::test

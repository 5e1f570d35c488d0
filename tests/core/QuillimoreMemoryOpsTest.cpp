// Tests of the editor's memory requests served by the idle tick: shipped memories, saving,
// loading and deleting memory files, backups and the sorted file list.
#include "mem/Biography.h"
#include "mem/MemoryFile.h"
#include "tests/support/PluginFixture.h"

#include <cstring>
#include <fstream>

namespace quillimore::test {
namespace {

using MemoryRequests = PluginFixture;

mem::MemoryState live(const TestPlug& p) {
    mem::MemoryState s = mem::defaultState();
    EXPECT_TRUE(p.machine.readMemory(s));
    return s;
}

void post(TestPlug& p, int32_t kind, int32_t index, const std::string& name) {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.memoryRequest = MemoryRequest{kind, index, name};
}

int backups(const std::filesystem::path& dir) {
    int n = 0;
    if (!std::filesystem::exists(dir)) return 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) n += e.path().filename().string().rfind("Backup ", 0) == 0;
    return n;
}

TEST_F(MemoryRequests, InstallingUntouchedBacksUpAndEmptiesKeepingTheSettings) {
    TestPlug& p = makePlug();
    p.setParam(27, 30.0);  // Forget, through the host
    p.OnIdle();
    post(p, MemoryRequest::kInstallShipped, 0, "");
    p.OnIdle();
    const mem::MemoryState s = live(p);
    EXPECT_STREQ(s.name.name, "Untouched");
    for (double v : s.trace) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(s.forgetDays, 30.0);
    EXPECT_EQ(backups(folder / "memories"), 1) << "the seeded memory was kept as a backup";
    EXPECT_EQ(p.uiMemoryNames().size(), 1u);
}

TEST_F(MemoryRequests, SaveRenamesTheLiveMemoryLoadAndDeleteFollowTheList) {
    TestPlug& p = makePlug();
    post(p, MemoryRequest::kSaveLive, 0, "a/b");
    p.OnIdle();
    EXPECT_TRUE(std::filesystem::exists(folder / "memories" / "a-b.bin"));
    EXPECT_STREQ(live(p).name.name, "a/b");
    EXPECT_EQ(live(p).yours.yours[1], 0.0);

    post(p, MemoryRequest::kInstallShipped, 4, "");  // "Octaves only"
    p.OnIdle();
    EXPECT_STREQ(live(p).name.name, "Octaves only");

    post(p, MemoryRequest::kLoadFile, 0, "a-b");
    p.OnIdle();
    EXPECT_STREQ(live(p).name.name, "a-b") << "named by the request, not by the file";

    std::vector<std::string> names = p.uiMemoryNames();
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names.back(), "a-b") << "backups sort before lower-case names";
    post(p, MemoryRequest::kDeleteFile, 0, "a-b");
    p.OnIdle();
    EXPECT_FALSE(std::filesystem::exists(folder / "memories" / "a-b.bin"));
    names = p.uiMemoryNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "a-b"), 0);
}

TEST_F(MemoryRequests, EmptyNamesAndBadIndexesChangeNothingButTheList) {
    TestPlug& p = makePlug();
    const uint64_t revision = p.machine.revision();
    post(p, MemoryRequest::kSaveLive, 0, "");
    p.OnIdle();
    post(p, MemoryRequest::kInstallShipped, 9, "");
    p.OnIdle();
    post(p, MemoryRequest::kLoadFile, 0, "no such memory");
    p.OnIdle();
    EXPECT_EQ(p.machine.revision(), revision);
    EXPECT_EQ(backups(folder / "memories"), 0);
}

TEST_F(MemoryRequests, TheListSortsByBytesAndSkipsABareExtension) {
    TestPlug& p = makePlug();
    std::filesystem::create_directories(folder / "memories");
    for (const char* f : {"b.bin", "A.bin", "a.bin", ".bin", "notes.txt"}) {
        std::ofstream(folder / "memories" / f) << "x";
    }
    p.OnIdle();
    EXPECT_EQ(p.uiMemoryNames(), (std::vector<std::string>{"A", "a", "b"}));
}

TEST_F(MemoryRequests, BackupsOfOneMinuteAreNumbered) {
    TestPlug& p = makePlug();
    for (int i = 0; i < 3; ++i) p.backupLiveMemory(1772355900);  // the same minute each time
    EXPECT_EQ(backups(folder / "memories"), 3);
    bool numbered = false;
    for (const auto& e : std::filesystem::directory_iterator(folder / "memories")) {
        numbered |= e.path().filename().string().find(" (3).bin") != std::string::npos;
    }
    EXPECT_TRUE(numbered);
}

}  // namespace
}  // namespace quillimore::test

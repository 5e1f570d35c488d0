// Tests of the editor's memory requests served by the idle tick: shipped memories, saving,
// loading and deleting memory files, backups and the sorted file list.
#include "mem/Biography.h"
#include "mem/MemoryFile.h"
#include "mem/SharedAccess.h"
#include "tests/support/PluginFixture.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <set>

namespace quillimore::test {
namespace {

using MemoryRequests = PluginFixture;

// Assigns the whole request under the plug's mutex, so a request not yet served is overwritten
// rather than queued; a later OnIdle call is what serves it.
void post(TestPlug& p, int32_t kind, int32_t index, const std::string& name) {
    std::lock_guard<std::mutex> lock(p.mutex);
    p.memoryRequest = MemoryRequest{kind, index, name};
}

TEST_F(MemoryRequests, InstallingUntouchedBacksUpAndEmptiesKeepingTheSettings) {
    TestPlug& p = makePlug();
    p.setParam(27, 30.0);  // Forget, through the host
    // One tick between the host's change and the request puts the Forget setting of 30 days in
    // place before the install that is expected to keep it.
    p.OnIdle();
    // Shipped row 0 is the one the expectations below call "Untouched".
    post(p, MemoryRequest::kInstallShipped, 0, "");
    p.OnIdle();
    const mem::MemoryState s = memoryOf(p);
    EXPECT_STREQ(s.name.name, "Untouched");
    // Every trace slot must be zero: installing this row empties the memory rather than merging
    // into it.
    for (double v : s.trace) EXPECT_EQ(v, 0.0);
    EXPECT_EQ(s.forgetDays, 30.0);
    EXPECT_EQ(backupFiles(folder / "memories"), 1) << "the seeded memory was kept as a backup";
    // The list holds exactly one name, the backup made by the install.
    EXPECT_EQ(p.uiMemoryNames().size(), 1u);
}

TEST_F(MemoryRequests, SaveRenamesTheLiveMemoryLoadAndDeleteFollowTheList) {
    TestPlug& p = makePlug();
    post(p, MemoryRequest::kSaveLive, 0, "a/b");
    p.OnIdle();
    // The slash in "a/b" is written as a dash in the file name, so the file lands directly in the
    // memories folder.
    EXPECT_TRUE(std::filesystem::exists(folder / "memories" / "a-b.bin"));
    EXPECT_STREQ(memoryOf(p).name.name, "a/b");
    // Saving leaves index 1 of the live counters at zero.
    EXPECT_EQ(memoryOf(p).yours.yours[1], 0.0);

    post(p, MemoryRequest::kInstallShipped, 4, "");  // "Octaves only"
    p.OnIdle();
    EXPECT_STREQ(memoryOf(p).name.name, "Octaves only");

    // Files are loaded by their name without the .bin extension.
    post(p, MemoryRequest::kLoadFile, 0, "a-b");
    p.OnIdle();
    EXPECT_STREQ(memoryOf(p).name.name, "a-b") << "named by the request, not by the file";

    std::vector<std::string> names = p.uiMemoryNames();
    ASSERT_GE(names.size(), 2u);
    // The install above left a "Backup ..." file; with byte order, upper-case "B" (0x42) sorts
    // before lower-case "a" (0x61), so "a-b" comes last.
    EXPECT_EQ(names.back(), "a-b") << "backups sort before lower-case names";
    // Deletion also takes the name without the extension.
    post(p, MemoryRequest::kDeleteFile, 0, "a-b");
    p.OnIdle();
    EXPECT_FALSE(std::filesystem::exists(folder / "memories" / "a-b.bin"));
    names = p.uiMemoryNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "a-b"), 0);
}

TEST_F(MemoryRequests, EmptyNamesAndBadIndexesChangeNothingButTheList) {
    TestPlug& p = makePlug();
    // Taken before any request, so any change made by the three requests below would move it.
    const uint64_t revision = p.machine.revision();
    post(p, MemoryRequest::kSaveLive, 0, "");
    p.OnIdle();
    // Index 9 lies past the shipped rows this fixture offers.
    post(p, MemoryRequest::kInstallShipped, 9, "");
    p.OnIdle();
    post(p, MemoryRequest::kLoadFile, 0, "no such memory");
    p.OnIdle();
    EXPECT_EQ(p.machine.revision(), revision);
    // None of the refused requests backs up the live memory first.
    EXPECT_EQ(backupFiles(folder / "memories"), 0);
}

TEST_F(MemoryRequests, TheListSortsByBytesAndSkipsABareExtension) {
    TestPlug& p = makePlug();
    std::filesystem::create_directories(folder / "memories");
    for (const char* f : {"b.bin", "A.bin", "a.bin", ".bin", "notes.txt"}) {
        // Each file holds one byte and is no valid memory: the list goes by file names alone.
        std::ofstream(folder / "memories" / f) << "x";
    }
    // One tick with no request is enough to rebuild the list from the folder.
    p.OnIdle();
    // Byte order puts "A" (0x41) before "a" (0x61); ".bin" has an empty stem and "notes.txt" the
    // wrong extension, so neither is listed.
    EXPECT_EQ(p.uiMemoryNames(), (std::vector<std::string>{"A", "a", "b"}));
}

TEST_F(MemoryRequests, BackupsOfOneMinuteAreNumbered) {
    TestPlug& p = makePlug();
    // Called directly rather than through a request; with one shared minute the first file is
    // unnumbered, the second gets " (2)" and the third " (3)".
    for (int i = 0; i < 3; ++i) p.backupLiveMemory(1772355900);  // the same minute each time
    EXPECT_EQ(backupFiles(folder / "memories"), 3);
    bool numbered = false;
    for (const auto& e : std::filesystem::directory_iterator(folder / "memories")) {
        numbered |= e.path().filename().string().find(" (3).bin") != std::string::npos;
    }
    EXPECT_TRUE(numbered);
}


// The local time zone pinned for one test, so backup names do not depend on the machine.
class PinnedTimeZone {
public:
    // Keeps the caller's TZ if one is set, then sets the new zone and calls tzset so local-time
    // conversions made afterwards use it.
    explicit PinnedTimeZone(const char* tz) {
        // The comma joins both assignments under the if, so hadOne is set only when TZ existed.
        if (const char* old = std::getenv("TZ")) saved = old, hadOne = true;
        setenv("TZ", tz, 1);
        tzset();
    }
    // Puts back the earlier TZ or removes it, and calls tzset again so later tests convert with
    // the zone they started with.
    ~PinnedTimeZone() {
        if (hadOne) setenv("TZ", saved.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    // The earlier TZ value, copied because the pointer from getenv may not stay valid after
    // setenv.
    std::string saved;
    // Tells an absent TZ apart from one set to an empty value, so the destructor can unset instead
    // of setting it empty.
    bool hadOne = false;
};

// Returns an empty set for a missing folder, so a comparison can run before anything has been
// saved; the set lists directories too and compares regardless of listing order.
std::set<std::string> filesIn(const std::filesystem::path& dir) {
    std::set<std::string> names;
    // Checked first because directory_iterator throws on a missing folder.
    if (!std::filesystem::exists(dir)) return names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.insert(e.path().filename().string());
    return names;
}

// Reads back only the stored name; "<unreadable>" cannot match an expected name, so a file that
// fails to load fails the comparison.
std::string savedName(const std::filesystem::path& file) {
    memfmt::MemoryFileHeader header{};
    mem::MemoryFileBodyV1 body{};
    memfmt::MemoryCartV1 cart{};
    memfmt::MemoryNameV3 name{};
    // The last output is passed as null because only the name is wanted here.
    if (!mem::loadMemoryFile(file.string(), header, body, cart, &name, nullptr)) return "<unreadable>";
    return name.name;
}

// Sets the live memory through the write rule, as another instance would.
template <class Change>
void setLive(TestPlug& p, Change&& change) {
    // Stamped with the current wall-clock time; an ASSERT here ends only this helper, and the
    // calling test goes on with the failure recorded.
    ASSERT_TRUE(p.machine.withMachine(static_cast<uint64_t>(std::time(nullptr)), change));
}

constexpr uint64_t kMarch1st0905 = 1772355930;  // 2026-03-01 09:05:30 UTC

TEST_F(MemoryRequests, BackupsAreNamedByTheLocalMinuteAndTheHundredthOverwritesTheNinetyNinth) {
    PinnedTimeZone utc("UTC");
    TestPlug& p = makePlug();
    const std::filesystem::path dir = folder / "memories";
    p.backupLiveMemory(kMarch1st0905);
    EXPECT_EQ(filesIn(dir), std::set<std::string>{"Backup 2026-03-01 09h05.bin"});
    // Counting from 2 makes i equal to the number each call should give its file, up to " (99)".
    for (int i = 2; i <= 99; ++i) p.backupLiveMemory(kMarch1st0905);
    EXPECT_EQ(filesIn(dir).size(), 99u);
    EXPECT_TRUE(filesIn(dir).count("Backup 2026-03-01 09h05 (2).bin"));
    EXPECT_TRUE(filesIn(dir).count("Backup 2026-03-01 09h05 (99).bin"));
    // Renames the live memory so the file written by the next call can be told apart from the
    // earlier ninety-nine.
    setLive(p, [](mem::MemoryState& s) { std::snprintf(s.name.name, sizeof s.name.name, "%s", "latest"); });
    p.backupLiveMemory(kMarch1st0905);
    // The hundredth backup of the same minute writes over the file numbered 99 instead of making a
    // " (100)".
    EXPECT_EQ(filesIn(dir).size(), 99u) << "no hundredth file";
    EXPECT_EQ(savedName(dir / "Backup 2026-03-01 09h05 (99).bin"), "latest");
    {
        // A POSIX zone one hour east of UTC, so 09:05 UTC becomes 10:05 local and the file is
        // named "10h05".
        PinnedTimeZone paris("CET-1");
        p.backupLiveMemory(kMarch1st0905);
    }
    // The inner scope has already given back UTC, yet the file keeps the minute it was named with.
    EXPECT_TRUE(filesIn(dir).count("Backup 2026-03-01 10h05.bin")) << "named by the local time";
}

TEST_F(MemoryRequests, OnlyAMemoryWithANameInkOrPlayedSecondsIsBackedUp) {
    struct Case {
        const char* what;
        const char* name;
        double yours0;
        double trace0;
        float cartWeight;
        bool backedUp;
    };
    // Ink of 1e-12 does not trigger a backup while 2e-12 does, so the ink test is strict at that
    // threshold; cart weights alone do not count.
    const Case cases[] = {
        {"empty", "", 0.0, 0.0, 0.0f, false},
        {"cart weights alone", "", 0.0, 0.0, 3.0f, false},
        {"ink at the threshold", "", 0.0, 1e-12, 0.0f, false},
        {"ink above the threshold", "", 0.0, 2e-12, 0.0f, true},
        {"a name without ink", "named", 0.0, 0.0, 0.0f, true},
        {"played seconds", "", 5.0, 0.0, 0.0f, true},
    };
    // One plug serves every case; each case resets the folder and the fields that matter.
    TestPlug& p = makePlug();
    for (const Case& c : cases) {
        // Clears the folder so each case counts its backup from zero.
        std::filesystem::remove_all(folder / "memories");
        // Every field a case sets is reset first, so no value from an earlier case can cause a
        // backup.
        setLive(p, [&](mem::MemoryState& s) {
            std::fill(std::begin(s.trace), std::end(s.trace), 0.0);
            s.trace[3] = c.trace0;
            s.cart = memfmt::MemoryCartV1{};
            s.cart.weight[7] = c.cartWeight;
            s.name = memfmt::MemoryNameV3{};
            std::snprintf(s.name.name, sizeof s.name.name, "%s", c.name);
            s.yours = memfmt::MemoryYours{};
            s.yours.yours[0] = c.yours0;
        });
        // Uses the current time, so only the state of the memory decides whether a file is
        // written.
        p.backupLiveMemory(static_cast<uint64_t>(std::time(nullptr)));
        EXPECT_EQ(backupFiles(folder / "memories"), c.backedUp ? 1 : 0) << c.what;
    }
}

TEST_F(MemoryRequests, LoadingNamesTheMemoryByTheRequestZeroesItsCountersAndKeepsTheSpeed) {
    TestPlug& p = makePlug();
    setLive(p, [](mem::MemoryState& s) {
        s.trace[5] = 4.0;
        s.yours.yours[0] = 11.0;
        s.yours.yours[1] = 22.0;
        s.forgetDays = 30.0;
    });
    // The file saved here holds trace[5] = 4, Forget 30 and counter index 0 at 11.
    post(p, MemoryRequest::kSaveLive, 0, "kept");
    p.OnIdle();
    // Changes the live memory so the load's effect on each field can be seen: the trace is zeroed,
    // Forget set to 3 and the speed to 10.
    setLive(p, [](mem::MemoryState& s) {
        s.trace[5] = 0.0;
        s.rate = 10.0;
        s.forgetDays = 3.0;
    });
    post(p, MemoryRequest::kLoadFile, 0, "kept");
    p.OnIdle();
    const mem::MemoryState s = memoryOf(p);
    EXPECT_STREQ(s.name.name, "kept");
    // The trace comes back from the file.
    EXPECT_DOUBLE_EQ(s.trace[5], 4.0);
    EXPECT_EQ(s.forgetDays, 30.0) << "the file's own settings";
    EXPECT_EQ(s.rate, 10.0) << "the live speed stays";
    // Zero although the saved file holds 11 at index 0, as the next test shows: loading zeroes the
    // counters.
    EXPECT_EQ(s.yours.yours[0], 0.0);
    EXPECT_EQ(s.yours.yours[1], 0.0);
}

TEST_F(MemoryRequests, TheSavedFileKeepsTheLiveCounterAndZeroPlayedSeconds) {
    TestPlug& p = makePlug();
    setLive(p, [](mem::MemoryState& s) {
        s.yours.yours[0] = 11.0;
        s.yours.yours[1] = 22.0;
    });
    post(p, MemoryRequest::kSaveLive, 0, "snap");
    p.OnIdle();
    memfmt::MemoryFileHeader header{};
    mem::MemoryFileBodyV1 body{};
    memfmt::MemoryCartV1 cart{};
    memfmt::MemoryNameV3 name{};
    memfmt::MemoryYours yours{};
    // Reads the file directly, asking for the counters too so the stored values can be checked.
    ASSERT_TRUE(mem::loadMemoryFile((folder / "memories" / "snap.bin").string(), header, body, cart, &name, &yours));
    EXPECT_STREQ(name.name, "snap");
    // The file keeps index 0 of the live counters, while index 1 is stored as zero.
    EXPECT_EQ(yours.yours[0], 11.0);
    EXPECT_EQ(yours.yours[1], 0.0);
    // The save also zeroes index 1 in the live memory and leaves index 0 as it was.
    EXPECT_EQ(memoryOf(p).yours.yours[1], 0.0);
    EXPECT_EQ(memoryOf(p).yours.yours[0], 11.0);
}

TEST_F(MemoryRequests, UnknownKindsAndIndexesOutsideTheShippedRowsOnlyRebuildTheList) {
    TestPlug& p = makePlug();
    // A first tick settles the plug before the revision is taken.
    p.OnIdle();
    const uint64_t revision = p.machine.revision();
    struct Case { int32_t kind; int32_t index; };
    // Kinds 7 and -1 are unknown; -1 and 9 fall outside the shipped rows.
    for (const Case c : {Case{7, 0}, Case{-1, 0}, Case{MemoryRequest::kInstallShipped, -1},
                         Case{MemoryRequest::kInstallShipped, 9}}) {
        std::filesystem::create_directories(folder / "memories");
        // A file added before each request; it is listed after the tick only if serving the
        // request rebuilt the list.
        std::ofstream(folder / "memories" / ("appeared " + std::to_string(c.kind) + ".bin")) << "x";
        post(p, c.kind, c.index, "x");
        p.OnIdle();
        EXPECT_EQ(p.machine.revision(), revision) << c.kind << " " << c.index;
        // Even a request that does nothing is taken off, so it is not retried on every later tick.
        EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kNone);
        const std::vector<std::string> names = p.uiMemoryNames();
        // Both install cases have the same kind and share one file name, so the count is still 1
        // for the second.
        EXPECT_EQ(std::count(names.begin(), names.end(), "appeared " + std::to_string(c.kind)), 1)
            << "served requests rebuild the list";
    }
    // None of these requests backs up the live memory.
    EXPECT_EQ(backupFiles(folder / "memories"), 0);
}

TEST_F(MemoryRequests, NoNameLeavesTheMemoriesFolder) {
    TestPlug& p = makePlug();
    p.OnIdle();
    // A file in the store folder itself, which no request below may touch.
    std::ofstream(folder / "x.bin") << "outside";
    // Beside the memories folder the store holds only memory.bin and what we put there.
    const auto outside = [&] {
        std::set<std::string> names = filesIn(folder);
        names.erase("memories");
        names.erase("memory.bin");
        return names;
    };
    // Multi-byte UTF-8 names keep all their bytes in the file name.
    const std::string utf8 = "m\xC3\xA9moire \xE2\x99\xAA";
    // A 200-byte name is expected to be kept whole, with no shortening.
    const std::string long200(200, 'n');
    struct Case { std::string name; std::string file; };
    // Every slash becomes a dash, so "../x" gives "..-x.bin" inside the memories folder, not a
    // climb out of it.
    const Case cases[] = {{"../x", "..-x.bin"}, {"/x", "-x.bin"}, {"a/b", "a-b.bin"},
                          {long200, long200 + ".bin"}, {utf8, utf8 + ".bin"}};
    for (const Case& c : cases) {
        post(p, MemoryRequest::kSaveLive, 0, c.name);
        p.OnIdle();
        EXPECT_TRUE(std::filesystem::exists(folder / "memories" / c.file)) << c.name;
    }
    post(p, MemoryRequest::kSaveLive, 0, "");
    p.OnIdle();
    EXPECT_FALSE(std::filesystem::exists(folder / "memories" / ".bin")) << "an empty name saves nothing";
    // "../x" maps to "..-x.bin" in the memories folder and removes it; "../memory" maps to a file
    // that does not exist, so the store's memory.bin stays; "/x" maps to "-x.bin".
    for (const char* name : {"../x", "../memory", "/x", ""}) {
        post(p, MemoryRequest::kDeleteFile, 0, name);
        p.OnIdle();
    }
    // Only x.bin remains beside the memories folder and memory.bin.
    EXPECT_EQ(outside(), std::set<std::string>{"x.bin"}) << "nothing outside the memories folder was written or removed";
    EXPECT_TRUE(std::filesystem::exists(folder / "memory.bin"));
    EXPECT_FALSE(std::filesystem::exists(folder / "memories" / "..-x.bin"));
    // The deletes reached only the files their mapped names pointed at.
    EXPECT_TRUE(std::filesystem::exists(folder / "memories" / "a-b.bin"));
}

TEST_F(MemoryRequests, ANameHoldingANulByteIsRefusedAndTheLongestFileNameSaves) {
    TestPlug& p = makePlug();
    p.OnIdle();
    // Gives an existing file, "Evening", that a name cut at its NUL could reach.
    post(p, MemoryRequest::kSaveLive, 0, "Evening");
    p.OnIdle();
    // Taken after the save, so any file written or removed by a refused request shows as a
    // difference.
    const std::set<std::string> before = filesIn(folder / "memories");
    const std::string liveName = memoryOf(p).name.name;
    // The path would end at the NUL: a save would write "Eve" (never listed), a delete or a
    // load would reach "Evening" under another name.
    const std::string withNul[] = {std::string("Eve\0ning", 8), std::string("Evening\0.x", 10),
                                   std::string("Evening\0", 8)};
    // Three kinds times three names: each of the nine requests must change neither the folder nor
    // the live memory's name.
    for (const int32_t kind : {MemoryRequest::kSaveLive, MemoryRequest::kDeleteFile, MemoryRequest::kLoadFile})
        for (const std::string& name : withNul) {
            post(p, kind, 0, name);
            p.OnIdle();
            EXPECT_EQ(filesIn(folder / "memories"), before) << "kind " << kind;
            EXPECT_EQ(std::string(memoryOf(p).name.name), liveName) << "kind " << kind;
        }
    // A name whose file name takes all 255 bytes a folder entry may hold.
    const std::string longest(255 - 4, 'n');
    // 251 bytes of name plus ".bin" make exactly 255 bytes.
    post(p, MemoryRequest::kSaveLive, 0, longest);
    p.OnIdle();
    EXPECT_TRUE(std::filesystem::exists(folder / "memories" / (longest + ".bin")));
    const auto names = p.uiMemoryNames();
    // The listed name must be the whole 251-byte name.
    EXPECT_NE(std::find(names.begin(), names.end(), longest), names.end());
}

// A fake steady clock in milliseconds that the tests move forward by hand; atomic because the
// machine reads it through steadyMs.
std::atomic<uint64_t> gSteadyMs{5000000};
uint64_t steadyMs() { return gSteadyMs.load(); }

TEST_F(MemoryRequests, WithTheRegionLockHeldElsewhereRequestsWaitWholeAndAreServedOnceItIsFree) {
    TestPlug& p = makePlug();
    p.OnIdle();
    post(p, MemoryRequest::kSaveLive, 0, "before");
    p.OnIdle();
    ASSERT_STREQ(memoryOf(p).name.name, "before");
    // Installed only after the first save, so the setup above runs with the real clock.
    p.machine.setSteadyClockForTests(&steadyMs);

    struct Case { int32_t kind; int32_t index; const char* name; const char* liveAfter; int newBackups; const char* file; };
    // Install and load each back up the live memory once they are served; a save makes no backup
    // but writes its file.
    const Case cases[] = {
        {MemoryRequest::kInstallShipped, 2, "", quillimore::kBiographies[2].name, 1, nullptr},
        {MemoryRequest::kLoadFile, 0, "before", "before", 1, nullptr},
        {MemoryRequest::kSaveLive, 0, "held", "held", 0, "held.bin"},
    };
    for (const Case& c : cases) {
        const int backupsBefore = backupFiles(folder / "memories");
        const std::string liveBefore = memoryOf(p).name.name;
        {
            // Holds the region lock from outside this plug for the whole block; leaving the block
            // frees it.
            ForeignLockHolder other(folder.string(), region);
            ASSERT_TRUE(other.holds());
            post(p, c.kind, c.index, c.name);
            for (int tick = 0; tick < 3; ++tick) {
                p.OnIdle();
                gSteadyMs += 10000;  // past each pause: every tick tries the lock itself
            }
            // The request is still pending, unchanged, after three ticks that each failed to take
            // the lock.
            EXPECT_EQ(p.memoryRequest.kind, c.kind) << "kept for later, not dropped: " << c.kind;
            EXPECT_EQ(memoryOf(p).name.name, liveBefore) << c.kind;
            EXPECT_EQ(backupFiles(folder / "memories"), backupsBefore) << "no backup while it waits: " << c.kind;
            if (c.file) {
                EXPECT_FALSE(std::filesystem::exists(folder / "memories" / c.file)) << c.kind;
            }
        }
        // The lock is free now, so one tick serves the waiting request.
        p.OnIdle();
        EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kNone) << c.kind;
        EXPECT_STREQ(memoryOf(p).name.name, c.liveAfter) << c.kind;
        // The backup for install and load is made only now, when the request is served.
        EXPECT_EQ(backupFiles(folder / "memories") - backupsBefore, c.newBackups) << c.kind;
        if (c.file) {
            EXPECT_TRUE(std::filesystem::exists(folder / "memories" / c.file)) << c.kind;
        }
        // Moves the clock past any pause left by the last attempt, so the next case starts fresh.
        gSteadyMs += 10000;
    }

    // A newer request posted while an older one waits takes its place.
    {
        ForeignLockHolder other(folder.string(), region);
        // Served neither at the tick below nor before the second post, which then replaces it.
        post(p, MemoryRequest::kInstallShipped, 2, "");
        p.OnIdle();
        post(p, MemoryRequest::kInstallShipped, 4, "");
        gSteadyMs += 10000;
        p.OnIdle();
    }
    // Past the pause from the last failed try, so the tick below takes the lock and serves row 4,
    // not row 2.
    gSteadyMs += 10000;
    p.OnIdle();
    EXPECT_STREQ(memoryOf(p).name.name, quillimore::kBiographies[4].name);
    EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kNone);
}

TEST_F(MemoryRequests, ARequestPostedWhileTheMemoryIsClosedWaitsInPlace) {
    // Takes the region before the plug is made, so the plug's memory stays closed.
    squatRegion();
    TestPlug& p = makePlug();
    ASSERT_FALSE(p.machine.isOpen());
    post(p, MemoryRequest::kSaveLive, 0, "later");
    p.OnIdle();
    p.OnIdle();
    // A closed memory keeps the request as it was, name included, across both ticks.
    EXPECT_EQ(p.memoryRequest.kind, MemoryRequest::kSaveLive);
    EXPECT_EQ(p.memoryRequest.name, "later");
    // Nothing is listed while the memory is closed.
    EXPECT_TRUE(p.uiMemoryNames().empty());
}

}  // namespace
}  // namespace quillimore::test

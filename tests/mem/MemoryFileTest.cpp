// Memory files: every version read back, damaged files refused, the saved format, names.
#include "mem/FixedText.h"
#include "mem/MemoryFile.h"
#include "platform/FileReplace.h"
#include "platform/Folders.h"
#include "tests/support/RegionFixture.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

namespace qm = quillimore::mem;
namespace qf = quillimore::memfmt;
using quillimore::testing::TempFolder;

namespace {

using Bytes = std::vector<unsigned char>;

template <class T>
void put(Bytes& b, size_t at, const T& v)
{
    // There is no bounds check, so the caller must keep at + sizeof v within b.size().
    std::memcpy(b.data() + at, &v, sizeof v);
}

// A complete version-5 image with recognisable values in every part.
Bytes fullImage()
{
    // The buffer starts zero-filled, so every field left unset reads as zero, and so does the
    // name's terminator.
    Bytes b(qf::kFileSize, 0);
    put(b, 0, qf::kFileMagic);
    put(b, 4, uint32_t{5});
    put(b, 8, uint64_t{1'700'000'123});
    // The trace length matches the 40 doubles written next, which fill offsets 24 to 343.
    put(b, 16, uint64_t{40});
    for (int m = 0; m < 40; ++m)
        put(b, 24 + 8 * m, 0.25 * m);
    // forgetDays sits right after the trace (24 + 8 * 40 = 344), and engravePct follows at 352.
    put(b, 344, 30.0);
    put(b, 352, 80.0);
    // Cart weights are floats starting at 360, and hour stamps are uint32 values starting at 936.
    // Index 13 is set in both so each array can be checked.
    put(b, 360 + 4 * 13, 1.5f);
    put(b, 936 + 4 * 13, uint32_t{472222});
    // The name field starts at 1512, and its 9 characters are copied without a terminator.
    std::memcpy(b.data() + 1512, "Pastorale", 9);
    // The name stamp is at 1552. yours[0] and yours[1] follow at 1560 and 1568.
    put(b, 1552, uint64_t{1'600'000'000});
    put(b, 1560, 3.0);
    put(b, 1568, 42.0);
    return b;
}

void writeBytes(const std::string& path, const Bytes& b)
{
    // This truncates any existing file, and a failed write goes unreported.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()),
                                                 static_cast<std::streamsize>(b.size()));
}

Bytes readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // This reads the whole file. A missing file gives an empty vector.
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Every field is value-initialised, so a part the file's version lacks reads as zero.
struct Loaded {
    bool ok = false;
    qf::MemoryFileHeader header{};
    qm::MemoryFileBodyV1 body{};
    qf::MemoryCartV1 cart{};
    qf::MemoryNameV3 name{};
    qf::MemoryYours yours{};
};

Loaded load(const std::string& path)
{
    Loaded l;
    // Both optional pointers are passed, so every part a version can hold is read.
    l.ok = qm::loadMemoryFile(path, l.header, l.body, l.cart, &l.name, &l.yours);
    return l;
}

} // namespace

// Each version's file is cut to exactly its own size. Version 2 adds the cart, 3 the name, 4
// yours[0] and 5 yours[1].
TEST(MemoryFileRead, EveryVersionReadsItsPartsAndZeroForTheRest)
{
    TempFolder tmp;
    for (uint32_t version = 1; version <= 5; ++version) {
        Bytes b = fullImage();
        put(b, 4, version);
        b.resize(qf::fileSizeOfVersion(version));
        writeBytes(tmp / "m.bin", b);
        const Loaded l = load(tmp / "m.bin");
        ASSERT_TRUE(l.ok) << version;
        EXPECT_EQ(l.header.version, version);
        EXPECT_EQ(l.header.savedAt, 1'700'000'123u);
        EXPECT_EQ(l.body.trace[39], 0.25 * 39);
        EXPECT_EQ(l.body.forgetDays, 30.0);
        EXPECT_EQ(l.body.engravePct, 80.0);
        EXPECT_EQ(l.cart.weight[13], version >= 2 ? 1.5f : 0.0f) << version;
        EXPECT_EQ(l.cart.hourStamp[13], version >= 2 ? 472222u : 0u) << version;
        EXPECT_EQ(qm::fixedText(l.name.name), version >= 3 ? "Pastorale" : "") << version;
        EXPECT_EQ(l.name.stamp, version >= 3 ? 1'600'000'000u : 0u) << version;
        EXPECT_EQ(l.yours.yours[0], version >= 4 ? 3.0 : 0.0) << version;
        EXPECT_EQ(l.yours.yours[1], version >= 5 ? 42.0 : 0.0) << version;
    }
}

TEST(MemoryFileRead, IgnoresStrayBytesAfterAnOlderVersionsEndAndExtraBytesAfterVersion5)
{
    TempFolder tmp;
    Bytes b = fullImage();
    // The header's version decides what is read: name and counters present in the bytes still come
    // back as zero.
    put(b, 4, uint32_t{2}); // a version-2 header on a full-length file
    writeBytes(tmp / "m.bin", b);
    Loaded l = load(tmp / "m.bin");
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.name.name[0], '\0');
    EXPECT_EQ(l.yours.yours[1], 0.0);

    b = fullImage();
    // A hundred extra 0xAB bytes past the version-5 end are not grounds for refusal.
    b.resize(b.size() + 100, 0xAB);
    put(b, 16, uint64_t{12}); // trace length is not compared
    writeBytes(tmp / "m.bin", b);
    l = load(tmp / "m.bin");
    ASSERT_TRUE(l.ok);
    // The stored trace length comes back as written, and the trace is still read as 40 values.
    EXPECT_EQ(l.header.traceLength, 12u);
    EXPECT_EQ(l.yours.yours[1], 42.0);
}

// Sentinel values placed in the outputs before each load show that a refused file changes none of
// them.
TEST(MemoryFileRead, RefusesDamagedFilesAndTouchesNoOutput)
{
    TempFolder tmp;
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    auto withVersion = [](uint32_t v) { Bytes b = fullImage(); put(b, 4, v); return b; };
    cases.push_back({"version 0", withVersion(0)});
    cases.push_back({"version 6", withVersion(6)});
    Bytes magic = fullImage();
    put(magic, 0, uint32_t{0x12345678});
    cases.push_back({"wrong magic", magic});
    Bytes cut2 = withVersion(2);
    // 360 + 500 ends partway through the cart, which starts at 360.
    cut2.resize(360 + 500);
    cases.push_back({"version 2 cut inside the cart", cut2});
    Bytes cut5 = fullImage();
    cut5.resize(qf::kFileSize - 1);
    cases.push_back({"version 5 one byte short", cut5});
    Bytes header = fullImage();
    // Twenty bytes end inside the trace-length field at 16 to 23.
    header.resize(20);
    cases.push_back({"short header", header});
    cases.push_back({"empty", Bytes{}});

    for (const Case& c : cases) {
        writeBytes(tmp / "m.bin", c.bytes);
        qf::MemoryFileHeader h{};
        h.savedAt = 77;
        qm::MemoryFileBodyV1 body{};
        body.forgetDays = 5;
        qf::MemoryCartV1 cart{};
        EXPECT_FALSE(qm::loadMemoryFile(tmp / "m.bin", h, body, cart, nullptr, nullptr)) << c.what;
        EXPECT_EQ(h.savedAt, 77u) << c.what;
        EXPECT_EQ(body.forgetDays, 5.0) << c.what;
    }
    // A missing path and a directory are both refused.
    EXPECT_FALSE(load(tmp / "missing.bin").ok);
    ::mkdir((tmp / "folder.bin").c_str(), 0755);
    EXPECT_FALSE(load(tmp / "folder.bin").ok);
}

// The name is filled to the last byte without a terminator, and only 39 characters come back, so
// one byte of the field goes to the terminator.
TEST(MemoryFileWrite, WritesVersion5OfFixedSizeThatReadsBackEqual)
{
    TempFolder tmp;
    const Loaded src = [&] {
        writeBytes(tmp / "src.bin", fullImage());
        return load(tmp / "src.bin");
    }();
    ASSERT_TRUE(src.ok);
    qf::MemoryNameV3 name = src.name;
    std::memset(name.name, 'q', sizeof name.name); // no terminator: the reader supplies it
    // The nested folder does not exist yet, so the save must create it.
    const std::string dir = tmp / "new/levels";
    ASSERT_TRUE(qm::saveMemoryFile(dir, "x.bin", src.body, src.cart, 555, &name, &src.yours));
    const Bytes written = readBytes(dir + "/x.bin");
    ASSERT_EQ(written.size(), qf::kFileSize);
    const Loaded back = load(dir + "/x.bin");
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.header.magic, qf::kFileMagic);
    EXPECT_EQ(back.header.version, 5u);
    EXPECT_EQ(back.header.traceLength, 40u);
    EXPECT_EQ(back.header.savedAt, 555u);
    // A bytewise compare proves that the body and cart round-trip exactly, NaN bit patterns
    // included.
    EXPECT_EQ(std::memcmp(&back.body, &src.body, sizeof src.body), 0);
    EXPECT_EQ(std::memcmp(&back.cart, &src.cart, sizeof src.cart), 0);
    EXPECT_EQ(qm::fixedText(back.name.name), std::string(39, 'q'));
    EXPECT_EQ(back.name.stamp, src.name.stamp);
    EXPECT_EQ(back.yours.yours[1], 42.0);
    // The stored bytes are the format's: little-endian magic "MQAV" first.
    EXPECT_EQ(std::string(written.begin(), written.begin() + 4), "MQAV");

    // Without a name or counters they are written as zeros.
    ASSERT_TRUE(qm::saveMemoryFile(dir, "x.bin", src.body, src.cart, 1, nullptr, nullptr));
    const Loaded bare = load(dir + "/x.bin");
    EXPECT_EQ(bare.name.name[0], '\0');
    EXPECT_EQ(bare.yours.yours[0], 0.0);
    // Saving over the existing x.bin leaves no temporary or second file behind.
    EXPECT_EQ(quillimore::platform::listFiles(dir), std::vector<std::string>{"x.bin"});
}

TEST(MemoryFileWrite, AFailedSaveLeavesTheOldFileAsItWasAndNoTemporary)
{
    TempFolder tmp;
    writeBytes(tmp / "m.bin", fullImage());
    // A file-size limit below a memory file's size makes the write fail half-way, as a full
    // disk would.
    const int result = quillimore::testing::runInChild([&] {
        ::signal(SIGXFSZ, SIG_IGN);
        // With a 16-byte file-size cap, writing a full image fails. SIGXFSZ is ignored so the
        // write returns an error instead of killing the child.
        const rlimit limit{16, 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        qm::MemoryFileBodyV1 body{};
        qf::MemoryCartV1 cart{};
        // The child's result reports whether the save claimed success, and 0 is expected.
        return qm::saveMemoryFile(tmp.path(), "m.bin", body, cart, 1, nullptr, nullptr) ? 1 : 0;
    });
    EXPECT_EQ(result, 0);
    // The old file must be byte-for-byte intact.
    EXPECT_EQ(readBytes(tmp / "m.bin"), fullImage());
    EXPECT_EQ(quillimore::platform::listFiles(tmp.path()), std::vector<std::string>{"m.bin"});
}

TEST(MemoryFileWrite, ASaveKilledBetweenWritingAndRenamingLeavesTheOldFileReadable)
{
    TempFolder tmp;
    writeBytes(tmp / "memory.bin", fullImage());
    const int result = quillimore::testing::runInChild([&] {
        // The hook runs after the temporary is written and before the rename, and it kills the
        // child there.
        quillimore::platform::setReplaceFileBeforeRenameHook([] { ::raise(SIGKILL); });
        qm::MemoryFileBodyV1 body{};
        qf::MemoryCartV1 cart{};
        qm::saveMemoryFile(tmp.path(), "memory.bin", body, cart, 1, nullptr, nullptr);
        return 0;
    });
    // The child is expected to have died from SIGKILL, which runInChild reports as 128 plus the
    // signal number.
    EXPECT_EQ(result, 128 + SIGKILL);
    const Loaded l = load(tmp / "memory.bin");
    ASSERT_TRUE(l.ok);
    // The old savedAt and counters show the rename never happened.
    EXPECT_EQ(l.header.savedAt, 1'700'000'123u);
    EXPECT_EQ(l.yours.yours[1], 42.0);
}

// '/', ':' and '\\' become '-', and ".bin" is appended. An empty name gives ".bin", and UTF-8
// bytes, '*' and '?' pass through.
TEST(MemFileName, ReplacesPathSeparatorsOnly)
{
    const struct {
        const char* name;
        const char* file;
    } cases[] = {{"a/b:c\\d", "a-b-c-d.bin"}, {"", ".bin"}, {"Backup 2026-03-01 09h05 (2)", "Backup 2026-03-01 09h05 (2).bin"},
                 {"caf\xc3\xa9*?", "caf\xc3\xa9*?.bin"}};
    for (const auto& c : cases)
        EXPECT_EQ(qm::memFileName(c.name), c.file);
}

TEST(StoreFolder, IsTheUserDataFolderAndItsMemoriesFolderBelow)
{
    ::setenv("XDG_DATA_HOME", "/tmp/quillimore-store-test", 1);
    // The store folder is built under XDG_DATA_HOME. The variable stays set for the rest of the
    // test process.
    EXPECT_EQ(qm::defaultStoreDir(), "/tmp/quillimore-store-test/VemoAudio/Quillimore");
    EXPECT_EQ(qm::memoriesDir(), "/tmp/quillimore-store-test/VemoAudio/Quillimore/memories");
}

TEST(SetAsideUnreadable, MovesTheFileToADatedNameBesideIt)
{
    TempFolder tmp;
    writeBytes(tmp / "memory.bin", Bytes{1, 2, 3});
    // The time argument goes into the aside name. Only the name's prefix is checked.
    ASSERT_TRUE(qm::setAsideUnreadable(tmp / "memory.bin", 1'700'000'000));
    EXPECT_FALSE(quillimore::platform::pathExists(tmp / "memory.bin"));
    const auto names = quillimore::platform::listFiles(tmp.path());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].rfind("memory.bin.unreadable-", 0), 0u) << names[0];
    // The moved file keeps the original bytes.
    EXPECT_EQ(readBytes(tmp / names[0]), (Bytes{1, 2, 3}));
}

// A nonzero finite Forget is held within 1 to 90 days, and a NaN Forget becomes 0. Engrave above
// 200 becomes 200, and below 0 becomes -1. Trace values are held within 0 to 20, with NaN becoming
// 0. A negative cart weight or negative played seconds becomes 0. A value of zero is left alone
// and not reported as repaired.
TEST(MemoryFileCheck, ValuesTheInstrumentCannotHoldAreRepairedAndSaid)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* what;
        size_t at;      // byte offset in the file image
        double value;   // written there (a float for the cart)
        bool repaired;
        double becomes; // read back at the same place after the check
    } cases[] = {
        {"Forget 1e308 days", 344, 1e308, true, 90.0},
        {"Forget half a day", 344, 0.5, true, 1.0},
        {"Forget not finite", 344, kNaN, true, 0.0}, // 0: the caller's settings stand in
        {"Forget 0, not set", 344, 0.0, false, 0.0},
        {"Engrave 1e308 %", 352, 1e308, true, 200.0},
        {"Engrave 0 %", 352, 0.0, false, 0.0},
        {"Engrave -1", 352, -1.0, true, -1.0}, // -1: the caller's setting stands in
        {"Engrave -1e308 %", 352, -1e308, true, -1.0},
        {"a NaN trace value", 24 + 8 * 5, kNaN, true, 0.0},
        {"a trace value of 25", 24 + 8 * 5, 25.0, true, 20.0},
        {"a negative cart weight", 360 + 4 * 20, -3.0, true, 0.0},
        {"negative played seconds", 1568, -5.0, true, 0.0},
        {"nothing wrong", 344, 30.0, false, 30.0},
    };
    TempFolder tmp;
    for (const auto& c : cases) {
        Bytes image = fullImage();
        // Offsets from 360 up to 1512 belong to the float cart region, so the case value is stored
        // as a float there.
        if (c.at >= 360 && c.at < 1512)
            put(image, c.at, static_cast<float>(c.value));
        else
            put(image, c.at, c.value);
        writeBytes(tmp / "x.bin", image);
        Loaded l = load(tmp / "x.bin");
        ASSERT_TRUE(l.ok) << c.what;
        EXPECT_EQ(qm::checkMemoryFileValues(l.body, l.cart, &l.yours), c.repaired) << c.what;
        // Place the checked parts back into an image to read the value where it was written.
        Bytes checked = image;
        // This guarantees the image is long enough to take the counters at 1560.
        ASSERT_GE(checked.size(), 1560 + sizeof l.yours);
        std::memcpy(checked.data() + 24, &l.body, sizeof l.body);
        std::memcpy(checked.data() + 360, &l.cart, sizeof l.cart);
        std::memcpy(checked.data() + 1560, &l.yours, sizeof l.yours);
        double got = 0.0;
        if (c.at >= 360 && c.at < 1512) {
            float f;
            std::memcpy(&f, checked.data() + c.at, sizeof f);
            got = f;
        } else {
            std::memcpy(&got, checked.data() + c.at, sizeof got);
        }
        EXPECT_EQ(got, c.becomes) << c.what;
    }
}

// A Read load leaves memory.bin in place. A Repaired or Unreadable load moves the original to an
// aside name, so no memory.bin is left to be saved over.
TEST(MemoryFileCheck, ALoadThatNeededRepairsKeepsTheOriginalAside)
{
    TempFolder tmp;
    const std::string path = tmp / "memory.bin";
    const struct {
        const char* what;
        Bytes image;
        qm::CheckedLoad outcome;
        size_t filesAfter;
    } cases[] = {
        {"a sound file", fullImage(), qm::CheckedLoad::Read, 1},
        {"Engrave 1e308", [] { Bytes b = fullImage(); put(b, 352, 1e308); return b; }(), qm::CheckedLoad::Repaired, 1},
        {"Engrave -1e308", [] { Bytes b = fullImage(); put(b, 352, -1e308); return b; }(), qm::CheckedLoad::Repaired, 1},
        {"not a memory file", Bytes{1, 2, 3}, qm::CheckedLoad::Unreadable, 1},
    };
    for (const auto& c : cases) {
        // The folder is cleared first, so the file count reflects only this case.
        for (const std::string& name : quillimore::platform::listFiles(tmp.path()))
            std::remove((tmp / name).c_str());
        writeBytes(path, c.image);
        qf::MemoryFileHeader header{};
        qm::MemoryFileBodyV1 body{};
        qf::MemoryCartV1 cart{};
        EXPECT_EQ(qm::loadCheckedMemoryFile(path, 1'700'000'000, header, body, cart, nullptr, nullptr), c.outcome)
            << c.what;
        const auto names = quillimore::platform::listFiles(tmp.path());
        ASSERT_EQ(names.size(), c.filesAfter) << c.what;
        if (c.outcome == qm::CheckedLoad::Read) {
            EXPECT_EQ(names[0], "memory.bin");
            continue;
        }
        // The user's bytes, whole, under the aside name; nothing left to be saved over.
        EXPECT_EQ(names[0].rfind("memory.bin.unreadable-", 0), 0u) << c.what;
        EXPECT_EQ(readBytes(tmp / names[0]), c.image) << c.what;
    }
    qf::MemoryFileHeader header{};
    qm::MemoryFileBodyV1 body{};
    qf::MemoryCartV1 cart{};
    // A missing path reports Missing, which is kept distinct from Unreadable.
    EXPECT_EQ(qm::loadCheckedMemoryFile(tmp / "none.bin", 1, header, body, cart, nullptr, nullptr),
              qm::CheckedLoad::Missing);
}

// WavWriter: what it writes reads back through libsndfile at the asked rate and format, PCM
// clips at full scale while float keeps the value, and an unfinished or failed file is removed.
#include "tests/support/TempFolder.h"
#include "tools/render-common/WavWriter.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <vector>

namespace quillimore::render {
namespace {

using quillimore::testing::TempFolder;

std::vector<double> readBack(const std::string& path, SF_INFO& info)
{
    // The info is reset so a failed open leaves no frame count from an earlier call. The empty
    // vector returned then makes the caller's size assertion fail.
    info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (f == nullptr) return {};
    // Samples come back interleaved, frames times channels of them.
    std::vector<double> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_double(f, samples.data(), info.frames);
    sf_close(f);
    return samples;
}

TEST(WavWriter, WritesWhatReadsBackInEitherSampleFormat)
{
    struct Case {
        WavWriter::Sample sample;
        int subformat;
        double loud;  // what 1.5 reads back as
        double tolerance;
    };
    // The PCM case expects 1.5 to clip to 1.0. Its tolerance of 1e-6 covers the 24-bit step of
    // about 1.2e-7, including the largest positive code, which reads back just below 1.0.
    const Case cases[] = {
        {WavWriter::Sample::kPcm24, SF_FORMAT_PCM_24, 1.0, 1e-6},
        {WavWriter::Sample::kFloat32, SF_FORMAT_FLOAT, 1.5, 1e-7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subformat);
        TempFolder dir;
        const std::string path = dir / "out.wav";
        std::string error;
        auto w = WavWriter::create(path, 44100, 2, c.sample, error);
        ASSERT_NE(w, nullptr) << error;
        // The buffers are interleaved stereo, so first holds two frames and second holds one,
        // three frames in all.
        const double first[] = {0.25, -0.5, 1.5, -1.5};
        const double second[] = {0.0, 0.125};
        ASSERT_TRUE(w->write(first, 2));
        ASSERT_TRUE(w->write(second, 1));
        EXPECT_EQ(w->framesWritten(), 3);
        ASSERT_TRUE(w->finish(error)) << error;

        SF_INFO info;
        const auto samples = readBack(path, info);
        EXPECT_EQ(info.samplerate, 44100);
        EXPECT_EQ(info.channels, 2);
        EXPECT_EQ(info.format, SF_FORMAT_WAV | c.subformat);
        const std::vector<double> expected = {0.25, -0.5, c.loud, -c.loud, 0.0, 0.125};
        ASSERT_EQ(samples.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(samples[i], expected[i], c.tolerance) << i;
    }
}

TEST(WavWriter, AFileNeverFinishedIsRemoved)
{
    TempFolder dir;
    const std::string path = dir / "abandoned.wav";
    std::string error;
    {
        // The writer goes out of scope at the end of this block without finish being called, which
        // is the case under test.
        auto w = WavWriter::create(path, 48000, 2, WavWriter::Sample::kPcm24, error);
        ASSERT_NE(w, nullptr) << error;
        const double frame[] = {0.1, 0.1};
        ASSERT_TRUE(w->write(frame, 1));
        // The file already exists while writing, so its absence afterwards shows that the writer's
        // destruction removed it.
        EXPECT_TRUE(std::filesystem::exists(path));
    }
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WavWriter, AFailedWriteFailsTheFinishAndRemovesTheFile)
{
    // A file-size limit makes the writes fail as a full disk would; the signal it raises is
    // ignored so the write returns short instead of ending the test.
    TempFolder dir;
    const std::string path = dir / "full.wav";
    std::string error;
    auto w = WavWriter::create(path, 48000, 2, WavWriter::Sample::kFloat32, error);
    ASSERT_NE(w, nullptr) << error;
    // The saved limit and signal handler are put back before any assertion runs. That way gtest's
    // output and TempFolder's cleanup are not cut short by the lowered limit.
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 64 * 1024;
    ::setrlimit(RLIMIT_FSIZE, &small);
    // One block is 48000 stereo float frames, 384000 bytes, far beyond the 64 KiB limit, so the
    // first write should already fail. The loop allows up to four in case some bytes are buffered.
    const std::vector<double> block(2 * 48000, 0.25);
    bool wrote = true;
    for (int i = 0; i < 4 && wrote; ++i) wrote = w->write(block.data(), 48000);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(wrote);
    // This is tried after the limit is restored, so its failure shows the writer stays failed and
    // does not resume.
    EXPECT_FALSE(w->write(block.data(), 1)) << "later writes fail too";
    EXPECT_FALSE(w->finish(error));
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(WavWriter, RefusesWhatNoWavFileCanHoldAndNamesAnUnwritablePath)
{
    struct Case {
        const char* file;
        int rate;
        int channels;
        const char* message;  // part of the error
    };
    const Case cases[] = {
        {"a.wav", 0, 2, "0 Hz"},
        {"b.wav", 48000, 0, "0 channels"},
        {"no/such/folder/c.wav", 48000, 2, "no/such/folder/c.wav: its folder does not exist"},
        {"plain/d.wav", 48000, 2, "plain/d.wav: a part of its path is not a folder"},
        {"folder", 48000, 2, "folder: it is a folder"},
    };
    TempFolder dir;
    // A plain file here makes "plain" a path component that is not a folder.
    std::ofstream(dir / "plain") << "a file, not a folder";
    std::filesystem::create_directory(dir / "folder");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        EXPECT_EQ(WavWriter::create(dir / c.file, c.rate, c.channels, WavWriter::Sample::kPcm24, error), nullptr);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // A refused create must leave nothing behind. Only "folder" exists afterwards, because the
        // test made it beforehand.
        EXPECT_EQ(std::filesystem::exists(dir / c.file), std::string(c.file) == "folder");
    }
}

} // namespace
} // namespace quillimore::render

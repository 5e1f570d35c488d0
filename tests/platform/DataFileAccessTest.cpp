// Reading data files without blocking, and the lock that serialises rewriting one.
#include "platform/FileLock.h"
#include "platform/RegularFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>

namespace qp = quillimore::platform;
using quillimore::testing::TempFolder;

TEST(ReadRegularFile, ReadsOnlyRegularFilesAndNeverWaitsOnAFifo)
{
    TempFolder tmp;
    std::ofstream(tmp / "presets.txt") << "p1 1.0\tA\n";
    ASSERT_EQ(::mkfifo((tmp / "fifo").c_str(), 0600), 0);
    ::mkdir((tmp / "folder").c_str(), 0700);
    ::symlink((tmp / "presets.txt").c_str(), (tmp / "link").c_str());
    struct Case {
        const char* name;
        qp::ReadResult result;
        const char* text;
    };
    const Case cases[] = {
        {"presets.txt", qp::ReadResult::Read, "p1 1.0\tA\n"},
        {"link", qp::ReadResult::Read, "p1 1.0\tA\n"},
        // A FIFO nobody writes to: opening it the ordinary way would wait for ever.
        {"fifo", qp::ReadResult::NotRegular, ""},
        {"folder", qp::ReadResult::NotRegular, ""},
        {"missing", qp::ReadResult::Missing, ""},
        {"presets.txt/below", qp::ReadResult::Missing, ""},
    };
    for (const Case& c : cases) {
        std::string out = "stale";
        EXPECT_EQ(qp::readRegularFile(tmp / c.name, out), c.result) << c.name;
        EXPECT_EQ(out, c.text) << c.name;
    }
    std::string head;
    EXPECT_EQ(qp::readRegularFile(tmp / "presets.txt", head, 4), qp::ReadResult::Read);
    EXPECT_EQ(head, "p1 1");
    EXPECT_TRUE(qp::canOpenForReading(tmp / "fifo")); // answered at once, not waited on
    EXPECT_FALSE(qp::canOpenForReading(tmp / "missing"));
}

TEST(FileLock, ExcludesASecondHolderUntilReleasedAndMakesAPrivateFile)
{
    TempFolder tmp;
    const std::string path = tmp / "presets.lock";
    // A umask that takes even the owner's write bit must not leave a lock file nobody can open.
    const mode_t old = ::umask(0277);
    auto first = std::make_unique<qp::FileLock>(path, 0);
    ::umask(old);
    ASSERT_TRUE(first->held());
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Within one process too: two instances each take their own lock.
    const auto start = std::chrono::steady_clock::now();
    qp::FileLock second(path, 50);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(second.held());
    EXPECT_GE(waited, std::chrono::milliseconds(50));

    first.reset();
    qp::FileLock third(path, 0);
    EXPECT_TRUE(third.held());
}

TEST(FileLock, AKilledHolderFreesTheLockAtOnce)
{
    TempFolder tmp;
    const std::string path = tmp / "presets.lock";
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qp::FileLock held(path, 0);
        char c = held.held() ? 'y' : 'n';
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_FALSE(qp::FileLock(path, 20).held());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(qp::FileLock(path, 0).held());
}

TEST(FileLock, RefusesWhatIsNotARegularFile)
{
    TempFolder tmp;
    ASSERT_EQ(::mkfifo((tmp / "fifo.lock").c_str(), 0600), 0);
    ::symlink((tmp / "elsewhere").c_str(), (tmp / "link.lock").c_str());
    EXPECT_FALSE(qp::FileLock(tmp / "fifo.lock", 0).held());
    EXPECT_FALSE(qp::FileLock(tmp / "link.lock", 0).held());
    EXPECT_FALSE(std::ifstream(tmp / "elsewhere").good()); // no file made through the link
}

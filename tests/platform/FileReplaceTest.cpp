// Crash-safe file replacement.
#include "platform/FileReplace.h"

#include "platform/Folders.h"
#include "platform/ProcessIdentity.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <thread>
#include <sstream>

namespace qp = quillimore::platform;
using quillimore::testing::TempFolder;

namespace {

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void killSelf() { ::raise(SIGKILL); }

} // namespace

TEST(ReplaceFile, WritesANewFileAndReplacesAnOldOneLeavingNoTemporary)
{
    TempFolder tmp;
    const std::string path = tmp / "presets.txt";
    ASSERT_TRUE(qp::replaceFile(path, "first", 5));
    EXPECT_EQ(contents(path), "first");
    ASSERT_TRUE(qp::replaceFile(path, "second!", 7));
    EXPECT_EQ(contents(path), "second!");
    EXPECT_EQ(qp::listFiles(tmp.path()), std::vector<std::string>{"presets.txt"});
}

TEST(ReplaceFile, AFailedWriteLeavesTheOldFileAndNoTemporary)
{
    TempFolder tmp;
    const std::string path = tmp / "memory.bin";
    ASSERT_TRUE(qp::replaceFile(path, "old", 3));
    // Missing folder: the temporary cannot even be opened.
    EXPECT_FALSE(qp::replaceFile(tmp / "missing/memory.bin", "new", 3));
    // The destination is a folder: the rename fails after the temporary was written.
    ::mkdir((tmp / "taken").c_str(), 0755);
    std::ofstream(tmp / "taken/inside") << "x";
    EXPECT_FALSE(qp::replaceFile(tmp / "taken", "new", 3));
    EXPECT_EQ(contents(path), "old");
    auto names = qp::listFiles(tmp.path());
    EXPECT_EQ(names, std::vector<std::string>{"memory.bin"});
}

TEST(ReplaceFile, AProcessKilledBeforeTheRenameLeavesTheOldFileWhole)
{
    TempFolder tmp;
    const std::string path = tmp / "memory.bin";
    ASSERT_TRUE(qp::replaceFile(path, "old contents", 12));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        qp::setReplaceFileBeforeRenameHook(killSelf);
        qp::replaceFile(path, "new", 3);
        ::_exit(0); // not reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(contents(path), "old contents");
    // The dead process's complete temporary is left beside it, never in its place.
    const std::string suffix = ".tmp." + std::to_string(child);
    std::string left;
    for (const auto& name : qp::listFiles(tmp.path()))
        if (name.size() > suffix.size() && name.ends_with(suffix))
            left = name;
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(contents(tmp / left), "new");
}

TEST(ReplaceFile, TwoThreadsSavingOneNameNeverMixTheirData)
{
    TempFolder tmp;
    const std::string path = tmp / "presets.txt";
    const std::string a(64 * 1024, 'a');
    const std::string b(32 * 1024, 'b');
    auto saveMany = [&](const std::string& data) {
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(qp::replaceFile(path, data.data(), data.size()));
    };
    std::thread first(saveMany, a);
    std::thread second(saveMany, b);
    first.join();
    second.join();
    const std::string last = contents(path);
    EXPECT_TRUE(last == a || last == b) << "size " << last.size();
    EXPECT_EQ(qp::listFiles(tmp.path()), std::vector<std::string>{"presets.txt"});
}

TEST(ReplaceFile, TheNewFileIsTheUsersAloneWhateverTheUmask)
{
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{077}, mode_t{0277}}) {
        TempFolder tmp;
        const std::string path = tmp / "memory.bin";
        // An old file of an earlier version, readable by everyone, is replaced by a private one.
        std::ofstream(path) << "old";
        ::chmod(path.c_str(), 0644);
        const mode_t old = ::umask(mask);
        const bool saved = qp::replaceFile(path, "new", 3);
        ::umask(old);
        ASSERT_TRUE(saved) << "umask " << std::oct << mask;
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u) << "umask " << std::oct << mask;
        EXPECT_EQ(contents(path), "new");
    }
}

TEST(ReplaceFile, ANameThatFitsTheLimitCanBeSavedAndTheTemporaryFitsToo)
{
    TempFolder tmp;
    // 255 bytes is the longest name one folder entry can hold; the temporary's own suffix
    // must not push it over.
    for (const size_t length : {size_t{200}, size_t{240}, size_t{250}, size_t{255}}) {
        const std::string name = std::string(length - 4, 'n') + ".bin";
        ASSERT_TRUE(qp::replaceFile(tmp / name, "x", 1)) << length << ": " << std::strerror(errno);
        EXPECT_EQ(contents(tmp / name), "x");
        // Two saves in a row of the same long name: temporaries cut short stay apart.
        ASSERT_TRUE(qp::replaceFile(tmp / name, "yy", 2));
        EXPECT_EQ(contents(tmp / name), "yy");
    }
    EXPECT_EQ(qp::listFiles(tmp.path()).size(), 4u); // no temporary left behind
    // A name over the limit still fails (and says why), as the final name cannot exist.
    errno = 0;
    EXPECT_FALSE(qp::replaceFile(tmp / std::string(256, 'n'), "x", 1));
    EXPECT_EQ(errno, ENAMETOOLONG);
}

namespace {

int gHoldPipe = -1;
int gHoldPipeWriteEnd = -1;
int gReadyPipeWriteEnd = -1;

// Stands in the hook until the parent closes its end of the pipe: a writer that lives. The
// byte on the ready pipe tells the parent that its temporary is complete and locked.
void holdUntilReleased()
{
    ::close(gHoldPipeWriteEnd); // the parent's close must reach us as the end of the pipe
    const char ready = 'r';
    while (::write(gReadyPipeWriteEnd, &ready, 1) < 0 && errno == EINTR) {
    }
    char c;
    while (::read(gHoldPipe, &c, 1) < 0 && errno == EINTR) {
    }
}

pid_t saveAndStopBeforeRename(const std::string& path, void (*hook)())
{
    const pid_t child = ::fork();
    if (child == 0) {
        qp::setReplaceFileBeforeRenameHook(hook);
        qp::replaceFile(path, "new", 3);
        ::_exit(0);
    }
    return child;
}

// The temporaries of saves of the file named `of`.
std::vector<std::string> temporariesIn(const std::string& folder, const std::string& of)
{
    std::vector<std::string> found;
    for (const auto& name : qp::listFiles(folder))
        if (name.rfind(of + ".", 0) == 0 && name.find(".tmp.") != std::string::npos)
            found.push_back(name);
    return found;
}

// Leaves the complete temporary of a writer killed before its rename; its name, or "" when
// the writer could not be made.
std::string deadWritersTemporary(const std::string& folder, const std::string& name)
{
    const pid_t child = saveAndStopBeforeRename(folder + "/" + name, killSelf);
    int status = 0;
    if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFSIGNALED(status))
        return "";
    const auto found = temporariesIn(folder, name);
    return found.size() == 1 ? found[0] : "";
}

// Sets a file's modification time to `secondsFromNow` from the clock, keeping the clock's
// nanoseconds so that a second ahead stays ahead until a whole second has passed.
bool stampFromNow(const std::string& path, int secondsFromNow)
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const timespec times[2] = {{0, UTIME_OMIT}, {now.tv_sec + secondsFromNow, now.tv_nsec}};
    return ::utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

} // namespace

TEST(StaleTemporaries, ADeadWritersTemporaryIsRemovedAndNothingElse)
{
    TempFolder tmp;
    const std::string path = tmp / "memory.bin";
    ASSERT_TRUE(qp::replaceFile(path, "old contents", 12));
    // Look-alikes that are not temporaries of ours stay, however old.
    for (const char* other : {"notes.tmp", "a.tmp.x", "tmp.12", "presets.txt"}) {
        std::ofstream(tmp / other) << "keep";
        ASSERT_TRUE(stampFromNow(tmp / other, -3600));
    }
    const std::string left = deadWritersTemporary(tmp.path(), "memory.bin");
    ASSERT_FALSE(left.empty());

    // Too fresh: it could be a writer between creating its temporary and locking it.
    EXPECT_EQ(qp::removeStaleTemporaries(tmp.path()), 0);
    EXPECT_EQ(temporariesIn(tmp.path(), "memory.bin").size(), 1u);

    ASSERT_TRUE(stampFromNow(tmp / left, -3600));
    EXPECT_EQ(qp::removeStaleTemporaries(tmp.path()), 1);
    EXPECT_TRUE(temporariesIn(tmp.path(), "memory.bin").empty());
    EXPECT_EQ(contents(path), "old contents");
    EXPECT_EQ(qp::listFiles(tmp.path()).size(), 5u);
    EXPECT_EQ(qp::removeStaleTemporaries(tmp / "missing", 0), 0);
}

// A fresh file's stamp can be a tick ahead of the clock that time() reads, and a file system
// whose server's clock runs ahead stamps further: such a temporary is as young as can be,
// never too young for a removal that asks no age, never old enough for one that asks some.
TEST(StaleTemporaries, AStampAheadOfTheClockCountsAsJustWritten)
{
    for (const int ahead : {1, 3600}) {
        TempFolder tmp;
        const std::string left = deadWritersTemporary(tmp.path(), "memory.bin");
        ASSERT_FALSE(left.empty());
        ASSERT_TRUE(stampFromNow(tmp / left, ahead));
        EXPECT_EQ(qp::removeStaleTemporaries(tmp.path(), 1), 0) << ahead << " s ahead";
        EXPECT_EQ(qp::removeStaleTemporaries(tmp.path()), 0) << ahead << " s ahead";
        EXPECT_EQ(qp::removeStaleTemporaries(tmp.path(), 0), 1) << ahead << " s ahead";
        EXPECT_TRUE(temporariesIn(tmp.path(), "memory.bin").empty()) << ahead << " s ahead";
    }
}

TEST(StaleTemporaries, ALiveWritersTemporaryIsNeverRemovedHoweverOld)
{
    TempFolder tmp;
    const std::string path = tmp / "presets.txt";
    int hold[2];
    int ready[2];
    ASSERT_EQ(::pipe(hold), 0);
    ASSERT_EQ(::pipe(ready), 0);
    gHoldPipe = hold[0];
    gHoldPipeWriteEnd = hold[1];
    gReadyPipeWriteEnd = ready[1];
    const pid_t child = saveAndStopBeforeRename(path, holdUntilReleased);
    ASSERT_GT(child, 0);
    ::close(hold[0]);
    ::close(ready[1]); // a writer that dies before its hook ends the wait below
    // Wait until the writer stands before its rename, its temporary complete and locked.
    char c = 0;
    ssize_t n;
    while ((n = ::read(ready[0], &c, 1)) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    ASSERT_EQ(n, 1) << "the writer ended before its rename";
    const auto found = temporariesIn(tmp.path(), "presets.txt");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(contents(tmp / found[0]), "new");
    // Old by its clock, as after a stall: its lock still says the writer lives.
    ASSERT_TRUE(stampFromNow(tmp / found[0], -3600));
    EXPECT_EQ(qp::removeStaleTemporaries(tmp.path(), 0), 0);

    ::close(hold[1]); // let the writer finish
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(contents(path), "new");
    EXPECT_TRUE(temporariesIn(tmp.path(), "presets.txt").empty());
}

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

// Files that are the user's alone: what is accepted and refused, the exact mode of a new one,
// the kernel locks between two opens, and the private runtime folder.
#include "platform/OwnedFile.h"
#include "platform/RuntimeFolder.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>

namespace qp = quillimore::platform;
using quillimore::testing::TempFolder;

TEST(OwnedFile, OnlyAPlainFileOfTheUsersAloneIsOpened)
{
    TempFolder dir;
    const std::string path = dir / "object";
    const std::string target = dir / "target";
    // chmod after writing fixes the mode whatever the umask took off at creation.
    auto file = [](const std::string& p, mode_t mode) {
        std::ofstream(p) << "x";
        ::chmod(p.c_str(), mode);
    };
    const struct {
        const char* what;
        std::function<void()> make;
        qp::FileCheck expected;
    } cases[] = {
        {"missing", [] {}, qp::FileCheck::Missing},
        {"0600", [&] { file(path, 0600); }, qp::FileCheck::Ok},
        {"0644", [&] { file(path, 0644); }, qp::FileCheck::OpenToOthers},
        {"0620", [&] { file(path, 0620); }, qp::FileCheck::OpenToOthers},
        {"a symlink to a 0600 file", [&] { file(target, 0600), (void)!::symlink(target.c_str(), path.c_str()); },
         qp::FileCheck::NotPlainFile},
        {"a FIFO", [&] { ::mkfifo(path.c_str(), 0600); }, qp::FileCheck::NotPlainFile},
        {"a folder", [&] { ::mkdir(path.c_str(), 0700); }, qp::FileCheck::NotPlainFile},
    };
    // Each case starts by removing whatever the last one left, whether a file, link, FIFO or
    // folder; unlink and rmdir each fail harmlessly on the wrong kind.
    for (const auto& c : cases) {
        ::unlink(path.c_str());
        ::rmdir(path.c_str());
        c.make();
        qp::OwnedFile f;
        EXPECT_EQ(qp::OwnedFile::openExisting(path, f), c.expected) << c.what;
        // The handle is left valid only when the check is Ok, so any refusal leaves nothing open.
        EXPECT_EQ(f.valid(), c.expected == qp::FileCheck::Ok) << c.what;
    }
    // Only root can give the file to another user, so the NotOwned case runs only then; the rmdir
    // clears the folder the last case left.
    if (::geteuid() == 0) {
        ::rmdir(path.c_str());
        file(path, 0600);
        ASSERT_EQ(::chown(path.c_str(), 65534, 65534), 0);
        qp::OwnedFile f;
        EXPECT_EQ(qp::OwnedFile::openExisting(path, f), qp::FileCheck::NotOwned);
    }
}

TEST(OwnedFile, ANewFileIs0600WhateverTheUmaskAndNeverFollowsALink)
{
    TempFolder dir;
    for (mode_t umask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        // A name per umask keeps each creation exclusive and new.
        const std::string path = dir / ("new" + std::to_string(umask));
        const mode_t old = ::umask(umask);
        qp::OwnedFile f;
        EXPECT_EQ(qp::OwnedFile::createExclusive(path, f), qp::FileCheck::Ok);
        ::umask(old);
        struct stat st{};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        // Under umask 0277 a plain create asking for 0600 would end at 0400 (0600 with 0277
        // removed), so 0600 here shows the mode is set regardless of the mask.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << umask;
        qp::OwnedFile again;
        // A second exclusive create on the same name reports Exists instead of opening or
        // truncating the file.
        EXPECT_EQ(qp::OwnedFile::createExclusive(path, again), qp::FileCheck::Exists);
    }
    // A dangling link under the name is a taken name, not a way to create its target.
    const std::string link = dir / "link";
    ASSERT_EQ(::symlink((dir / "nowhere").c_str(), link.c_str()), 0);
    qp::OwnedFile f;
    EXPECT_EQ(qp::OwnedFile::createExclusive(link, f), qp::FileCheck::Exists);
    // The dangling link's target must still not exist, so the link was not followed.
    EXPECT_NE(::access((dir / "nowhere").c_str(), F_OK), 0);
}

TEST(OwnedFile, AByteLockExcludesEveryOtherOpenUntilReleasedOrClosed)
{
    TempFolder dir;
    const std::string path = dir / "locked";
    qp::OwnedFile a;
    qp::OwnedFile b;
    ASSERT_EQ(qp::OwnedFile::createExclusive(path, a), qp::FileCheck::Ok);
    ASSERT_EQ(qp::OwnedFile::openExisting(path, b), qp::FileCheck::Ok);
    ASSERT_TRUE(a.tryLockByte(64));
    EXPECT_TRUE(a.tryLockByte(64)) << "the holder may take it again";
    // The lock belongs to the open, not to the process: a second open of the same file in the same
    // process is shut out.
    EXPECT_FALSE(b.tryLockByte(64)) << "another open of the same process may not";
    EXPECT_TRUE(b.tryLockByte(12)) << "another byte is another lock";
    a.unlockByte(64);
    EXPECT_TRUE(b.tryLockByte(64));
    EXPECT_FALSE(a.tryLockByte(64));
    b.close();
    // Closing b frees byte 64 without any unlock call, so a can take it again.
    EXPECT_TRUE(a.tryLockByte(64)) << "closing drops the lock";
    EXPECT_TRUE(a.stillNamed(path));
    ::unlink(path.c_str());
    // stillNamed is true while the path names the opened file and false once the name has been
    // unlinked, though the open stays valid.
    EXPECT_FALSE(a.stillNamed(path));
}

// The folder under root is named by the user id; privateRuntimeFolder returns its path when it is
// accepted and "" otherwise.
TEST(RuntimeFolder, OnlyARealFolderOfTheUsersAloneIsTaken)
{
    TempFolder root;
    const auto uid = static_cast<uint32_t>(::geteuid());
    const std::string folder = root / std::to_string(uid);
    const std::string real = root / "real";
    const struct {
        const char* what;
        std::function<void()> make;
        bool taken;
    } cases[] = {
        {"missing", [] {}, false},
        {"0700", [&] { ::mkdir(folder.c_str(), 0700), ::chmod(folder.c_str(), 0700); }, true},
        {"0755", [&] { ::mkdir(folder.c_str(), 0755), ::chmod(folder.c_str(), 0755); }, false},
        {"a file", [&] { std::ofstream(folder) << "x", ::chmod(folder.c_str(), 0700); }, false},
        {"a symlink to a 0700 folder",
         [&] { ::mkdir(real.c_str(), 0700), (void)!::symlink(real.c_str(), folder.c_str()); }, false},
    };
    for (const auto& c : cases) {
        ::unlink(folder.c_str());
        ::rmdir(folder.c_str());
        c.make();
        EXPECT_EQ(qp::privateRuntimeFolder(uid, root.path()), c.taken ? folder : "") << c.what;
    }
    // When the test runs as root, the folder named for uid 0 is given to another user and must be
    // turned down, whatever its mode.
    if (uid == 0) {
        ::unlink(folder.c_str());
        ::rmdir(folder.c_str());
        ::mkdir(folder.c_str(), 0700);
        ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
        EXPECT_EQ(qp::privateRuntimeFolder(uid, root.path()), "") << "another user's folder";
    }
}

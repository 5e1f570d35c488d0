// Process identity: a tag recognises a live process and nothing else.
#include "platform/ProcessIdentity.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qp = quillimore::platform;

TEST(ProcessTag, NamesTheCallingProcessWhileItRuns)
{
    const uint64_t tag = qp::currentProcessTag();
    EXPECT_EQ(static_cast<int32_t>(tag >> 32), qp::currentProcessId());
    EXPECT_EQ(tag, qp::processTag(qp::currentProcessId()));
    EXPECT_TRUE(qp::processTagAlive(tag));
    EXPECT_FALSE(qp::processTagAlive(0));
}

TEST(ProcessTag, AReusedIdWithAnotherStartTimeIsNotAlive)
{
    const uint64_t tag = qp::currentProcessTag();
    const uint64_t otherStart = (tag & ~uint64_t{0xffffffff}) | ((tag + 1) & 0xffffffff);
    EXPECT_FALSE(qp::processTagAlive(otherStart));
}

TEST(ProcessTag, AChildIsAliveThenDeadAsZombieAndAfterReaping)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char c = 1;
        (void)!::write(ready[1], &c, 1);
        ::pause();
        ::_exit(0);
    }
    char c;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    const uint64_t tag = qp::processTag(child);
    ASSERT_NE(tag, 0u);
    EXPECT_TRUE(qp::processTagAlive(tag));
    // The child inherits nothing of the parent's identity.
    EXPECT_NE(tag, qp::currentProcessTag());

    ::kill(child, SIGKILL);
    // Not reaped yet: a zombie must already count as dead (its parent may never reap it).
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, child, &info, WEXITED | WNOWAIT), 0);
    EXPECT_FALSE(qp::processTagAlive(tag));

    ::waitpid(child, nullptr, 0);
    EXPECT_FALSE(qp::processTagAlive(tag));
    EXPECT_EQ(qp::processTag(child), 0u);
    ::close(ready[0]);
    ::close(ready[1]);
}

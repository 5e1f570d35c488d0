// Reports: standard error by default, a sink when one is set, and one report per failure.
#include "platform/Report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qp = quillimore::platform;

namespace {

// Messages the sink has received, shared across tests and cleared by each before use.
std::vector<std::string> gHeard;
void collect(qp::Severity, const char* message) { gHeard.emplace_back(message); }

} // namespace

TEST(Report, GoesToStandardErrorUnlessASinkTakesIt)
{
    testing::internal::CaptureStderr();
    qp::report(qp::Severity::Error, "Quillimore: something the user must know");
    // The message goes to standard error unchanged, with a newline added.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Quillimore: something the user must know\n");

    gHeard.clear();
    qp::setReportSink(&collect);
    testing::internal::CaptureStderr();
    qp::report(qp::Severity::Warning, "to the host");
    const std::string err = testing::internal::GetCapturedStderr();
    // Setting the sink back to nullptr returns reports to standard error for the tests that
    // follow.
    qp::setReportSink(nullptr);
    EXPECT_EQ(err, "");
    EXPECT_EQ(gHeard, std::vector<std::string>{"to the host"});
}

// reportOnce is keyed by its first string; the same key repeated over 50 ticks reaches the sink
// only once.
TEST(Report, AFailureRetriedOnEveryTickIsReportedOnceUntilItRecovers)
{
    gHeard.clear();
    qp::setReportSink(&collect);
    for (int tick = 0; tick < 50; ++tick)
        qp::reportOnce(qp::Severity::Error, "save:/a", "cannot save /a");
    qp::reportOnce(qp::Severity::Error, "save:/b", "cannot save /b"); // another failure is news
    // reportRecovered forgets the key, so the next failure under it is reported again.
    qp::reportRecovered("save:/a");
    qp::reportOnce(qp::Severity::Error, "save:/a", "cannot save /a"); // failing again is news too
    qp::setReportSink(nullptr);
    EXPECT_EQ(gHeard, (std::vector<std::string>{"cannot save /a", "cannot save /b", "cannot save /a"}));
    // The keys stay remembered across tests, so both are cleared to leave nothing behind.
    qp::reportRecovered("save:/a");
    qp::reportRecovered("save:/b");
}

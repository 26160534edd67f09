/*
 * Drives the gate with a clock the test moves by hand: beginCheck refuses while a check runs and
 * for 20 s after a check finished with true, and a check finished with false leaves that earlier
 * time in place.
 */
#include "BrivelGateway/Upload/BrivelCloudTermsPromptGate.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

TEST(BrivelCloudTermsPromptGateTest, OneCheckAtATimeAndAQuietIntervalAfterAPrompt)
{
    auto now = std::chrono::steady_clock::time_point() + 1000s;
    BrivelCloudTermsPromptGate gate([&now] { return now; });
    ASSERT_TRUE(gate.beginCheck(20));
    EXPECT_FALSE(gate.beginCheck(20)) << "a check is running";
    gate.finishCheck(true);
    now += 5s;
    EXPECT_FALSE(gate.beginCheck(20)) << "5 s after a prompt";
    now += 15s;
    ASSERT_TRUE(gate.beginCheck(20)) << "20 s after a prompt";
    gate.finishCheck(false);
    now += 1s;
    EXPECT_TRUE(gate.beginCheck(20)) << "a check without a prompt keeps the earlier prompt's time";
}

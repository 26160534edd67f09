/*
 * Tests ListenerPortRights. mayBind is true for port 0, for any port at or above
 * unprivilegedPortStart, or for any port when mayBindLowPorts is set. ofThisProcess reads the
 * current process's rights, and a WithoutLowPortRight guard removes the capability only within its
 * scope.
 */
#include "BrivelGateway/Receive/ListenerPortRights.h"

#include "tests/support/WithoutLowPortRight.h"

#include <gtest/gtest.h>

TEST(ListenerPortRightsTest, LowPortsNeedTheRightUnlessTheSystemOpensThemToAll)
{
    // Each rights value is written as {unprivilegedPortStart, mayBindLowPorts}. With 1024, port
    // 1023 is refused and port 1024 is allowed. A start of 0 opens every port to everyone.
    const struct {
        const char* name;
        ListenerPortRights rights;
        qint64 port;
        bool mayBind;
    } cases[] = {
        {"DICOM's own port, without the right", {1024, false}, 104, false},
        {"the last low port", {1024, false}, 1023, false},
        {"the first port anyone may open", {1024, false}, 1024, true},
        {"the system's pick", {1024, false}, 0, true},
        {"with the right", {1024, true}, 104, true},
        {"a system that opens every port to all", {0, false}, 104, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.rights.mayBind(c.port), c.mayBind);
    }
}

TEST(ListenerPortRightsTest, ThisProcessLosesTheRightWithItsCapability)
{
    const ListenerPortRights before = ListenerPortRights::ofThisProcess();
    EXPECT_GE(before.unprivilegedPortStart, 0);
    {
        WithoutLowPortRight ordinaryUser;
        // Skips where the guard could not drop the capability.
        if (!ordinaryUser.engaged())
            GTEST_SKIP() << "The capability cannot be dropped here.";
        const ListenerPortRights without = ListenerPortRights::ofThisProcess();
        EXPECT_FALSE(without.mayBindLowPorts);
        // The start of unprivileged ports is a system setting, so dropping the capability leaves
        // it unchanged.
        EXPECT_EQ(without.unprivilegedPortStart, before.unprivilegedPortStart);
    }
    // After the guard's scope ends, the process has the right it started with.
    EXPECT_EQ(ListenerPortRights::ofThisProcess().mayBindLowPorts, before.mayBindLowPorts) << "given back";
}

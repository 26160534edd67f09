/*
 * Checks Version::compare on dotted decimal versions. Their numbers are compared in turn, and
 * there is no result when either side is not made only of ASCII digit groups split by single dots.
 */
#include "KorUtils/Version.h"

#include <gtest/gtest.h>

TEST(VersionTest, ComparesDottedNumbersNumberByNumber)
{
    using Order = std::strong_ordering;
    // An empty optional means the pair cannot be compared.
    const struct {
        const char* left;
        const char* right;
        std::optional<Order> order;
    } cases[] = {
        {"2.4.1", "2.4.0", Order::greater},
        {"2.10", "2.9.7", Order::greater},          // numbers, not text
        {"2.4", "2.4.0", Order::equal},             // a missing number is 0
        {"2.4.0.1", "2.4", Order::greater},
        {"1.99.99", "2", Order::less},
        {"02.4", "2.4", Order::equal},
        {"999999999", "999999998", Order::greater},
        {"", "1.0", std::nullopt},
        {"1.0", "Unknown", std::nullopt},
        {"v2.4", "2.4", std::nullopt},
        {"2.4.", "2.4", std::nullopt},
        {"2..4", "2.4", std::nullopt},
        {" 2.4", "2.4", std::nullopt},
        {"2.-4", "2.4", std::nullopt},
        {"2.4b", "2.4", std::nullopt},
        {"2.٤", "2.4", std::nullopt},               // another script's digit
        {"1234567890", "1", std::nullopt},          // would not fit the comparison
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
        EXPECT_EQ(Version::compare(QString::fromUtf8(c.left), QString::fromUtf8(c.right)), c.order);
        if (c.order) {
            // Swapping the sides must flip the order: 0 <=> greater is less, and equal stays
            // equal.
            EXPECT_EQ(Version::compare(QString::fromUtf8(c.right), QString::fromUtf8(c.left)), 0 <=> *c.order);
        }
    }
}

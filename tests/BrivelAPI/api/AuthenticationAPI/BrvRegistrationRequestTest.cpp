/*
 * Tests that a registration request leaves out its absent optional fields. It sends password and
 * confirmPassword exactly as given, and decodes its own JSON, with or without an explicit null,
 * back to an equal request.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvRegistrationRequest.h"

#include <gtest/gtest.h>

TEST(BrvRegistrationRequestTest, AbsentOptionalsAreLeftOutAndThePasswordsAreSentAsGiven)
{
    const BrvRegistrationRequest minimal{QStringLiteral("new@example.org"), std::nullopt, QStringLiteral("newbie"),
                                         QStringLiteral("one"), QStringLiteral("two"), std::nullopt, std::nullopt};
    const QJsonObject json = minimal.toJson();
    QStringList keys = json.keys();
    keys.sort();
    // With the second, sixth and seventh constructor arguments absent, only these four keys are
    // written.
    EXPECT_EQ(keys, (QStringList{"confirmPassword", "email", "password", "userName"}));
    // confirmPassword stays "two" while password is "one", so the request does not compare or
    // change the two texts.
    EXPECT_EQ(json.value(QStringLiteral("confirmPassword")).toString(), QStringLiteral("two"));
    EXPECT_EQ(BrvRegistrationRequest::fromJson(json), minimal);

    const BrvRegistrationRequest full{QStringLiteral("e"),     QStringLiteral("+41 44"), QStringLiteral("u"),
                                      QStringLiteral("p"),     QStringLiteral("p"),      12,
                                      QStringLiteral("Clinic")};
    EXPECT_EQ(full.toJson().value(QStringLiteral("institutionId")).toInteger(), 12);
    EXPECT_EQ(BrvRegistrationRequest::fromJson(full.toJson()), full);
    // An explicit null for workplace decodes the same as leaving the key out.
    QJsonObject withNulls = minimal.toJson();
    withNulls.insert(QStringLiteral("workplace"), QJsonValue::Null);
    EXPECT_EQ(BrvRegistrationRequest::fromJson(withNulls), minimal);
}

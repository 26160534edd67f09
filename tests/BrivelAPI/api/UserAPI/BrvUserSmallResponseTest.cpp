/*
 * Checks the JSON form of BrvUserSmallResponse and BrvUserWorkplace. It covers which keys a
 * default value writes, which key decoding requires, and whether a full value survives a round
 * trip through toJson and fromJson.
 */
#include "BrivelAPI/api/UserAPI/BrvUserSmallResponse.h"

#include "BrivelAPI/api/UserAPI/BrvUserWorkplace.h"

#include "KorUtils/KorUtilsError.h"

#include <gtest/gtest.h>

TEST(BrvUserSmallResponseTest, TheEmptyUserHasIdMinusOneAndEmptyContacts)
{
    // The default has id -1 and writes email and phoneNumber as empty strings rather than leaving
    // them out.
    EXPECT_EQ(BrvUserSmallResponse().toJson(), (QJsonObject{{"id", -1}, {"email", ""}, {"phoneNumber", ""}}));
}

TEST(BrvUserSmallResponseTest, OnlyTheIdIsRequired)
{
    const BrvUserSmallResponse user = BrvUserSmallResponse::fromJson({{"id", 9}});
    EXPECT_EQ(user.id, 9);
    EXPECT_EQ(user.email, std::nullopt);
    EXPECT_EQ(user.phoneNumber, std::nullopt);
    // Absent fields decoded as nullopt are not written back, unlike the default's empty strings.
    EXPECT_EQ(user.toJson(), (QJsonObject{{"id", 9}}));
    EXPECT_THROW(BrvUserSmallResponse::fromJson({{"email", "x@example.org"}}), JsonDecodingError);

    // Arguments are positional; the checks below show that phoneNumber comes fourth and email
    // fifth.
    const BrvUserSmallResponse full(5, QStringLiteral("Jr."), QStringLiteral("Dr."), QStringLiteral("+41"),
                                    QStringLiteral("e@example.org"), QStringLiteral("Doe"), std::nullopt,
                                    QStringLiteral("Jane"), std::nullopt, QStringLiteral("jane"));
    EXPECT_EQ(full.email, QStringLiteral("e@example.org"));
    EXPECT_EQ(full.phoneNumber, QStringLiteral("+41"));
    EXPECT_EQ(BrvUserSmallResponse::fromJson(full.toJson()), full);
}

TEST(BrvUserSmallResponseTest, AWorkplaceWithNothingButTheDefaultFlagWritesOnlyThatFlag)
{
    EXPECT_EQ(BrvUserWorkplace{}.toJson(), (QJsonObject{{"isDefault", false}}));
    // An object holding only id doesn't decode, so decoding needs at least one more key.
    EXPECT_THROW(BrvUserWorkplace::fromJson({{"id", 1}}), JsonDecodingError);
}

/*
 * Checks the JSON form of the records sent while recovering an account. The password reset record
 * writes and reads capitalised keys and rejects the same fields under lower-case keys. The e-mail
 * code, phone code and migration records use lower-case keys. Round trips go through toJson and
 * then fromJson and are compared with the original value.
 */
#include "BrivelAPI/api/UserAPI/BrvPasswordResetRequest.h"

#include "BrivelAPI/api/UserAPI/BrvFirebaseMigrationRequest.h"
#include "BrivelAPI/api/UserAPI/BrvSendPhoneConfirmationCodeRequest.h"
#include "BrivelAPI/api/UserAPI/BrvVerifyEmailCodeRequest.h"

#include <gtest/gtest.h>

TEST(BrvPasswordResetRequestTest, TheKeysBeginWithACapitalAndAreMatchedExactly)
{
    // The two passwords differ on purpose: the record encodes them as given and does no matching
    // of Password against ConfirmPassword.
    const BrvPasswordResetRequest request{QStringLiteral("e@example.org"), QStringLiteral("123456"),
                                          QStringLiteral("new"), QStringLiteral("other")};
    const QJsonObject json = request.toJson();
    EXPECT_EQ(json, (QJsonObject{{"Email", "e@example.org"}, {"EmailCode", "123456"}, {"Password", "new"},
                                 {"ConfirmPassword", "other"}}));
    EXPECT_EQ(BrvPasswordResetRequest::fromJson(json), request);
    // Key lookup is case-sensitive, so none of these lower-case keys is found and decoding throws
    // JsonDecodingError.
    EXPECT_THROW(BrvPasswordResetRequest::fromJson({{"email", "e"}, {"emailCode", "1"}, {"password", "p"},
                                                    {"confirmPassword", "p"}}),
                 JsonDecodingError);
}

TEST(BrvPasswordResetRequestTest, ConfirmationRecordsUseTheirOwnKeysAndKeepEmptyTexts)
{
    EXPECT_EQ(BrvVerifyEmailCodeRequest({QStringLiteral("e"), QStringLiteral("77")}).toJson(),
              (QJsonObject{{"email", "e"}, {"emailCode", "77"}}));
    // A null QString is still written, as an empty string, rather than being dropped or written as
    // JSON null.
    EXPECT_EQ(BrvSendPhoneConfirmationCodeRequest{QString()}.toJson(), (QJsonObject{{"phoneNumber", ""}}));

    const BrvFirebaseMigrationRequest migration(QStringLiteral("e"), QStringLiteral("p"), QStringLiteral("q"));
    EXPECT_EQ(migration.toJson(), (QJsonObject{{"email", "e"}, {"password", "p"}, {"confirmPassword", "q"}}));
    // An explicit null for the optional occupation decodes as nullopt rather than failing.
    EXPECT_EQ(BrvFirebaseMigrationRequest::fromJson({{"email", "e"}, {"password", "p"}, {"confirmPassword", "q"},
                                                     {"occupation", QJsonValue::Null}})
                  .occupation,
              std::nullopt);
    // password is required, so leaving it out makes decoding throw.
    EXPECT_THROW(BrvFirebaseMigrationRequest::fromJson({{"email", "e"}, {"confirmPassword", "q"}}), JsonDecodingError);
}

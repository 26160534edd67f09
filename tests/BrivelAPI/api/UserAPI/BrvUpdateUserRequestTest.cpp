/*
 * Checks that BrvUpdateUserRequest copies the profile fields from a BrvUser and that toJson writes
 * a capitalised key only for the fields that hold a value. A helper builds the user from a minimal
 * decoded reply and then overrides the e-mail and the workplace. Each test shapes the user, builds
 * the request, and inspects the written keys.
 */
#include "BrivelAPI/api/UserAPI/BrvUpdateUserRequest.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Decodes a user from a reply holding the fields given here, then sets email as passed and clears
// workplace. Only the fields each test sets, plus the reply's profession, then decide the output.
BrvUser userWith(std::optional<QString> email)
{
    BrvUser user = BrvUser::fromJson(QJsonDocument::fromJson(R"({
        "id": 1, "createdDate": "c", "updatedDate": "u", "emailVerified": true, "features": [],
        "role": {"id": 1, "name": "r"}, "status": "Active", "showNotifyPatientsFromDownload": true,
        "isImportEnabled": true, "isBrivelEnabled": true, "workplaces": [], "profession": "Radiologist",
        "avatarId": "a-1", "countryName": "CH"
    })").object());
    user.email = std::move(email);
    user.workplace = std::nullopt;
    return user;
}

} // namespace

TEST(BrvUpdateUserRequestTest, CopiesTheProfileFieldsAndWritesOnlyThoseThatHoldAValue)
{
    BrvUser user = userWith(QStringLiteral("jane@example.org"));
    user.firstName = QStringLiteral("Jane");
    user.lastName = QString();   // present but empty: sent
    BrvUpdateUserRequest request(user);

    QJsonObject json = request.toJson();
    QStringList keys = json.keys();
    keys.sort();
    // Profession comes from the reply's "Radiologist". Workplace is absent because the helper
    // cleared it.
    EXPECT_EQ(keys, (QStringList{"Email", "FirstName", "LastName", "Profession"}));
    EXPECT_EQ(json.value(QStringLiteral("Email")).toString(), QStringLiteral("jane@example.org"));
    EXPECT_EQ(json.value(QStringLiteral("LastName")).toString(), QString());

    // The request's fields stay writable after construction, and the next toJson call reflects the
    // changes.
    request.FirstName = std::nullopt;
    request.Workplace = QStringLiteral("Clinic");
    json = request.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("FirstName")));
    EXPECT_EQ(json.value(QStringLiteral("Workplace")).toString(), QStringLiteral("Clinic"));
    // Decoding the written object gives back an equal request, with FirstName still absent.
    EXPECT_EQ(BrvUpdateUserRequest::fromJson(json), request);
}

TEST(BrvUpdateUserRequestTest, AUserWithoutEmailSendsAnEmptyEmail)
{
    // With email set to nullopt, the request still writes Email, as an empty string rather than
    // omitting the key.
    const QJsonObject json = BrvUpdateUserRequest(userWith(std::nullopt)).toJson();
    ASSERT_TRUE(json.value(QStringLiteral("Email")).isString());
    EXPECT_EQ(json.value(QStringLiteral("Email")).toString(), QString());
}

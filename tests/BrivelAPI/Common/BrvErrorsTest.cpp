/*
 * Checks the client's error types against fixed expectations: the texts that what() reports, which
 * HTTP statuses become BrvHttpError, the server's table of error codes, and the strict decoding
 * and writing of the server's error body. Each test builds values directly and compares them. The
 * table-driven tests name every row with SCOPED_TRACE, so a failing row can be told apart from the
 * others.
 */
#include "BrivelAPI/Common/BrvErrors.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonDocument>
#include <QSet>

#include <gtest/gtest.h>

TEST(BrvErrorsTest, FailuresCarryTheirFixedTexts)
{
    EXPECT_STREQ(BrvNoInternetConnectionError().what(), "The internet connection appears to be offline");
    EXPECT_STREQ(BrvTimeOutError().what(), "The request timed out.");
    EXPECT_STREQ(BrvBadGatewayError().what(), "The server is unreachable. Please try again later");
    EXPECT_STREQ(BrvUnknownError().what(), "Brivel Cloud could not complete the request.");   // never empty
    EXPECT_STREQ(BrvHttpError(BrvHttpError::Kind::loginRequired).what(), "Login Required");
    EXPECT_STREQ(BrvHttpError(BrvHttpError::Kind::forbidden).what(), "Forbidden");

    // One hierarchy: a caller that shows whatever failed gets these texts.
    const auto shown = [](const BrvError& error) { return std::string(error.what()); };
    EXPECT_EQ(shown(BrvTimeOutError()), "The request timed out.");
    // The detail given to the keyring error's constructor does not appear in its text; what()
    // stays the fixed sentence.
    EXPECT_EQ(shown(BrvKeychainError(QStringLiteral("detail"))), "The credentials could not be saved in the system keyring.");
}

TEST(BrvErrorsTest, OnlyTheTwoAuthorisationStatusesAreHttpErrors)
{
    // Each row pairs a status with the kind fromRawValue must give, or nullopt where it must
    // refuse. 402 is refused here even though the server's code table uses the same number.
    const struct {
        qint64 status;
        std::optional<BrvHttpError::Kind> kind;
    } cases[] = {
        {401, BrvHttpError::Kind::loginRequired}, {403, BrvHttpError::Kind::forbidden}, {402, std::nullopt},
        {400, std::nullopt}, {500, std::nullopt}, {0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        const std::optional<BrvHttpError> error = BrvHttpError::fromRawValue(c.status);
        // ASSERT rather than EXPECT, so a row whose value is missing stops before *c.kind is read.
        ASSERT_EQ(error.has_value(), c.kind.has_value());
        if (error) {
            EXPECT_EQ(error->kind(), *c.kind);
            EXPECT_EQ(error->rawValue(), c.status);
        }
    }
}

TEST(BrvErrorsTest, ErrorCodesAreExactlyTheServersNumbers)
{
    // allCases is ordered, starting at tokenHasExpired and ending at noMessagesAvailable.
    EXPECT_EQ(BrvErrorCodes::allCases().first(), BrvErrorCodes::tokenHasExpired);
    EXPECT_EQ(BrvErrorCodes::allCases().last(), BrvErrorCodes::noMessagesAvailable);
    EXPECT_EQ(BrvErrorCodes::fromRawValue(402), BrvErrorCodes::tokenHasExpired);   // the server's code, not HTTP's 402
    EXPECT_EQ(BrvErrorCodes::fromRawValue(4001), BrvErrorCodes::emailVeritificationCodeNotFound);
    EXPECT_EQ(BrvErrorCodes::fromRawValue(10302), BrvErrorCodes::noMessagesAvailable);
    // The listed numbers fall outside the table, 0 included, so each must give nullopt. 401 is
    // refused although it is an HTTP status the client maps elsewhere.
    for (qint64 gap : {0, 401, 3002, 4007, 10001})
        EXPECT_EQ(BrvErrorCodes::fromRawValue(gap), std::nullopt) << gap;
    // If two codes shared a number, the set would end up smaller than allCases and the final check
    // would fail.
    QSet<qint64> numbers;
    for (const BrvErrorCodes code : BrvErrorCodes::allCases()) {
        // Each code must survive both the raw-number round trip and the JSON round trip.
        EXPECT_EQ(BrvErrorCodes::fromRawValue(code.rawValue()), code);
        EXPECT_EQ(BrvErrorCodes::fromJson(code.toJson()), code);
        numbers.insert(code.rawValue());
    }
    EXPECT_EQ(numbers.size(), BrvErrorCodes::allCases().size());   // no two codes share a number
}

TEST(BrvErrorsTest, TheErrorBodyDecodesStrictly)
{
    // Each row gives a body and the code and message decode must produce. A row with no code means
    // decode must return nullopt. A message of the wrong type fails the whole body, while a
    // missing or null message only leaves it absent.
    const struct {
        const char* name;
        QByteArray body;
        std::optional<BrvErrorCodes> code;
        std::optional<QString> message;
    } cases[] = {
        {"code and message", R"({"errorCode":3001,"message":"No such user"})", BrvErrorCodes::userNotFound,
         QStringLiteral("No such user")},
        {"no message", R"({"errorCode":3001})", BrvErrorCodes::userNotFound, std::nullopt},
        {"null message", R"({"errorCode":3001,"message":null})", BrvErrorCodes::userNotFound, std::nullopt},
        {"other keys ignored", R"({"errorCode":900,"message":"m","trace":[1]})", BrvErrorCodes::invalidCredentials,
         QStringLiteral("m")},
        {"a number that is no code", R"({"errorCode":3002,"message":"m"})", std::nullopt, std::nullopt},
        {"no code", R"({"message":"m"})", std::nullopt, std::nullopt},
        {"the code as text", R"({"errorCode":"3001"})", std::nullopt, std::nullopt},
        {"a fraction", R"({"errorCode":3001.5})", std::nullopt, std::nullopt},
        {"a message that is no text", R"({"errorCode":3001,"message":5})", std::nullopt, std::nullopt},
        {"an array", R"([{"errorCode":3001}])", std::nullopt, std::nullopt},
        {"HTML", "<html>Bad Gateway</html>", std::nullopt, std::nullopt},
        {"empty", "", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BrvErrorResponse> decoded = BrvErrorResponse::decode(c.body);
        ASSERT_EQ(decoded.has_value(), c.code.has_value());
        if (decoded) {
            EXPECT_EQ(decoded->errorCode(), *c.code);
            EXPECT_EQ(decoded->message(), c.message);
            // what() reports the message, or an empty text when the body carried none.
            EXPECT_EQ(QString::fromUtf8(decoded->what()), c.message.value_or(QString()));
        }
    }
}

TEST(BrvErrorsTest, TheErrorBodyWritesItsMessageOnlyWhenPresent)
{
    // Without a message, the key is left out rather than written as null.
    EXPECT_EQ(QJsonDocument(BrvErrorResponse(BrvErrorCodes::userBlocked).toJson()).toJson(QJsonDocument::Compact),
              R"({"errorCode":901})");
    const BrvErrorResponse withMessage(BrvErrorCodes::storageLimitExceeded, QStringLiteral("Full"));
    EXPECT_EQ(BrvErrorResponse::fromJson(withMessage.toJson()), withMessage);
    // Where decode returns nullopt, fromJson throws instead; an empty object lacks errorCode.
    EXPECT_THROW(BrvErrorResponse::fromJson(QJsonObject{}), JsonDecodingError);
}

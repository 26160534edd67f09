/*
 * Tests how a device request derives its model, from raw product-name bytes or from a file read by
 * readModel. Also covers the fixed platform texts and host-name fallback the constructor fills in,
 * the omission of languageCode for the C locale, and decoding that rejects any required text that
 * is missing or not a string.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvUserDeviceRequest.h"

#include "KorUtils/KorUtilsError.h"

#include "tests/support/TestHome.h"

#include <QFile>
#include <QSysInfo>

#include <gtest/gtest.h>

TEST(BrvUserDeviceRequestTest, TheModelIsTheProductNameTrimmedOrUnknown)
{
    // Each case pairs the bytes given to modelFrom with the model it must return; a nullopt input
    // gives "Unknown".
    const struct {
        const char* name;
        std::optional<QByteArray> bytes;
        QString expected;
    } cases[] = {
        {"a DMI name with its newline", QByteArray("Standard PC (Q35 + ICH9, 2009)\n"),
         QStringLiteral("Standard PC (Q35 + ICH9, 2009)")},
        {"a NUL-terminated identifier", QByteArray("MacBookPro18,3\0", 15), QStringLiteral("MacBookPro18,3")},
        {"spaces and controls at both ends", QByteArray("\t\x01 ThinkPad X1 \x02\r\n"), QStringLiteral("ThinkPad X1")},
        {"only control characters", QByteArray("\x01\x02\n"), QString()},
        {"empty", QByteArray(), QString()},
        {"non-ASCII", QByteArray("Précision 5570\n"), QStringLiteral("Précision 5570")},
        {"not UTF-8", QByteArray("\xff\xfe\x41"), QStringLiteral("Unknown")},
        {"unreadable", std::nullopt, QStringLiteral("Unknown")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrvUserDeviceRequest::modelFrom(c.bytes), c.expected);
    }
}

TEST(BrvUserDeviceRequestTest, TheModelIsReadFromTheFileOrUnknownWhenThereIsNone)
{
    // TestHome supplies a directory to write into. The file gets a trailing newline, which
    // readModel must trim.
    TestHome home;
    const QString path = home.filePath(QStringLiteral("product_name"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Precision 5570\n");
    file.close();
    EXPECT_EQ(BrvUserDeviceRequest::readModel(path), QStringLiteral("Precision 5570"));
    // A path that does not exist reads as "Unknown" rather than failing.
    EXPECT_EQ(BrvUserDeviceRequest::readModel(home.filePath(QStringLiteral("missing"))), QStringLiteral("Unknown"));
}

TEST(BrvUserDeviceRequestTest, DescribesThisMachineWithThePlatformTextsTheServiceKnows)
{
    const BrvUserDeviceRequest device(std::nullopt, QStringLiteral("device-1"), QStringLiteral("2.3.4"));
    EXPECT_EQ(device.deviceId, QStringLiteral("device-1"));
    EXPECT_EQ(device.clientVersion, QStringLiteral("2.3.4"));
    // The system name "MacOS" and type "iMac" are expected on whatever machine runs the test. The
    // name falls back to "mac" when the host name is empty.
    EXPECT_EQ(device.systemName, QStringLiteral("MacOS"));
    EXPECT_EQ(device.type, QStringLiteral("iMac"));
    EXPECT_EQ(device.model, BrvUserDeviceRequest::readModel());
    EXPECT_EQ(device.name, QSysInfo::machineHostName().isEmpty() ? QStringLiteral("mac") : QSysInfo::machineHostName());
    EXPECT_EQ(device.systemVersion, QSysInfo::prettyProductName());

    const QJsonObject json = device.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("pushNotificationId")));
    // Two requests built from the same arguments encode identically, so nothing in the encoding
    // changes between constructions.
    EXPECT_EQ(json, BrvUserDeviceRequest(std::nullopt, QStringLiteral("device-1"), QStringLiteral("2.3.4")).toJson());
    EXPECT_EQ(BrvUserDeviceRequest::fromJson(json), device);

    const BrvUserDeviceRequest withPush(QStringLiteral("push-9"), QStringLiteral("device-1"), QStringLiteral("2.3.4"));
    EXPECT_EQ(withPush.toJson().value(QStringLiteral("pushNotificationId")).toString(), QStringLiteral("push-9"));
}

TEST(BrvUserDeviceRequestTest, TheLanguageCodeIsLeftOutForTheCLocale)
{
    EXPECT_EQ(BrvUserDeviceRequest::languageCodeOf(QLocale(QLocale::German, QLocale::Switzerland)),
              QStringLiteral("de"));
    EXPECT_EQ(BrvUserDeviceRequest::languageCodeOf(QLocale(QLocale::English)), QStringLiteral("en"));
    // The C locale has no language code to send, so the result is nullopt.
    EXPECT_EQ(BrvUserDeviceRequest::languageCodeOf(QLocale::c()), std::nullopt);

    BrvUserDeviceRequest device(std::nullopt, QStringLiteral("d"), QStringLiteral("1"));
    // Once languageCode is nullopt, the key is absent from the JSON rather than written as null.
    device.languageCode = std::nullopt;
    EXPECT_FALSE(device.toJson().contains(QStringLiteral("languageCode")));
}

TEST(BrvUserDeviceRequestTest, DecodingNeedsEveryRequiredTextAndIgnoresUnknownKeys)
{
    BrvUserDeviceRequest device(std::nullopt, QStringLiteral("d"), QStringLiteral("1"));
    QJsonObject json = device.toJson();
    // An unknown key must not stop decoding.
    json.insert(QStringLiteral("somethingNew"), 5);
    EXPECT_EQ(BrvUserDeviceRequest::fromJson(json).deviceId, QStringLiteral("d"));
    // For each required key in turn, removing it, or replacing it with the number 1, must make
    // decoding throw.
    for (const char* key : {"deviceId", "model", "name", "systemName", "type", "systemVersion", "clientVersion"}) {
        SCOPED_TRACE(key);
        QJsonObject missing = json;
        missing.remove(QLatin1String(key));
        EXPECT_THROW(BrvUserDeviceRequest::fromJson(missing), JsonDecodingError);
        QJsonObject mistyped = json;
        mistyped.insert(QLatin1String(key), 1);
        EXPECT_THROW(BrvUserDeviceRequest::fromJson(mistyped), JsonDecodingError);
    }
}

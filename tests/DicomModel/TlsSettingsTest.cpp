/*
 * Checks TlsSettings and WadoSettings. The TlsSettings dictionary form falls back to defaults,
 * while its JSON form needs all four keys. WadoSettings leaves its password out of both stored
 * forms, though older JSON holding one is still read.
 */
#include "DicomModel/TlsSettings.h"
#include "DicomModel/WadoSettings.h"

#include <QJsonObject>

#include <gtest/gtest.h>

TEST(TlsSettingsTest, TheDictionaryFormFallsBackToDefaultsAndRoundTrips)
{
    EXPECT_EQ(TlsSettings::fromDictionary({}), TlsSettings{});
    // Only an integer naming a profile is read; an unknown number or a text gives profile1.
    const struct { const char* name; QVariant profile; TLSSecurityProfile expected; } cases[] = {
        {"five", 5, TLSSecurityProfile::profile5},
        {"nine", 9, TLSSecurityProfile::profile1},
        {"minus one", -1, TLSSecurityProfile::profile1},
        {"two as a text", QStringLiteral("2"), TLSSecurityProfile::profile1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TlsSettings::fromDictionary({{QStringLiteral("TLSSecurityProfile"), c.profile}}).securityProfile,
                  c.expected);
    }
    // TLSEnabled given as the text true does not enable TLS.
    EXPECT_FALSE(TlsSettings::fromDictionary({{QStringLiteral("TLSEnabled"), QStringLiteral("true")}}).isEnabled);

    const TlsSettings settings{true, TLSSecurityProfile::profile3, true, false};
    const QVariantMap dictionary = settings.toDictionary();
    // QVariantMap keeps its keys sorted, so this lists exactly the four keys written.
    EXPECT_EQ(dictionary.keys(), (QStringList{QStringLiteral("TLSAuthenticateWithCertificate"), QStringLiteral("TLSEnabled"),
                                              QStringLiteral("TLSSecurityProfile"), QStringLiteral("TLSVerifyPeerCertificate")}));
    EXPECT_EQ(TlsSettings::fromDictionary(dictionary), settings);
}

TEST(TlsSettingsTest, TheJsonFormRequiresAllFourKeys)
{
    const TlsSettings settings{true, TLSSecurityProfile::profile0, false, true};
    EXPECT_EQ(TlsSettings::fromJson(settings.toJson()), settings);
    QJsonObject missing = settings.toJson();
    // Dropping authenticateWithCertificate alone makes decoding throw.
    missing.remove(QStringLiteral("authenticateWithCertificate"));
    EXPECT_THROW(TlsSettings::fromJson(missing), DicomModelDecodingError);
    QJsonObject badProfile = settings.toJson();
    // 7 names no profile, so decoding throws rather than falling back as the dictionary form does.
    badProfile.insert(QStringLiteral("securityProfile"), 7);
    EXPECT_THROW(TlsSettings::fromJson(badProfile), DicomModelDecodingError);
}

TEST(TlsSettingsTest, WadoSettingsKeepTheirPasswordOutOfEveryStoredForm)
{
    WadoSettings settings;
    settings.port = 8042;
    settings.url = QStringLiteral("pacs.example/wado");
    settings.username = QStringLiteral("reader");
    settings.password = QStringLiteral("s3cret");
    settings.retrieveSyntax = SupportedWadoTransferSyntaxType::jpeg2000Lossless;
    settings.https = true;

    const QJsonObject json = settings.toJson();
    EXPECT_FALSE(json.contains(QStringLiteral("password")));
    WadoSettings withoutPassword = settings;
    withoutPassword.password = std::nullopt;
    EXPECT_EQ(WadoSettings::fromJson(json), withoutPassword);
    // The dictionary form likewise omits the password.
    const QVariantMap dictionary = settings.toDictionary();
    EXPECT_FALSE(dictionary.contains(QStringLiteral("password")));
    EXPECT_EQ(WadoSettings::fromDictionary(dictionary), withoutPassword);   // https and the syntax kept

    // Forms stored before still give their password back, so it can be moved into the keyring.
    QJsonObject older = json;
    older.insert(QStringLiteral("password"), QStringLiteral("old"));
    EXPECT_EQ(WadoSettings::fromJson(older).password, QStringLiteral("old"));

    const WadoSettings empty;
    // For empty settings, unset optional fields are left out, and only https and retrieveSyntax
    // are written.
    EXPECT_EQ(empty.toJson().keys(), (QStringList{QStringLiteral("https"), QStringLiteral("retrieveSyntax")}));
    EXPECT_EQ(WadoSettings::fromJson(empty.toJson()), empty);
    const WadoSettings fromEmptyDictionary = WadoSettings::fromDictionary(empty.toDictionary());
    // From the dictionary of empty settings, url reads as empty text and port as 0, rather than as
    // unset.
    EXPECT_EQ(fromEmptyDictionary.url, QString());
    EXPECT_EQ(fromEmptyDictionary.port, 0);
    // A port given as text is not read.
    EXPECT_EQ(WadoSettings::fromDictionary({{QStringLiteral("port"), QStringLiteral("104")}}).port, std::nullopt);
    QJsonObject noHttps = empty.toJson();
    noHttps.remove(QStringLiteral("https"));
    // https is required in JSON.
    EXPECT_THROW(WadoSettings::fromJson(noHttps), DicomModelDecodingError);
}

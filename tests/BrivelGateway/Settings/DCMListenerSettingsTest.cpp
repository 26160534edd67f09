/*
 * Checks how listener settings are built, encoded to JSON and decoded from it. The defaults take
 * their AE title from the host name through defaultAETitleSource and AETitleFormatter, and every
 * other field has a constant value. Decoding requires the title, port, syntax and timeout with
 * exact JSON types. It leaves an optional field absent when it is missing or null, and throws on a
 * record that breaks the form.
 */
#include "BrivelGateway/Settings/DCMListenerSettings.h"

#include "KorDCMCore/AETitleFormatter.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Parses bytes into a JSON object. Text that is not a JSON object gives an empty object.
QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(DCMListenerSettingsTest, TheDefaultRecordEncodesEveryField)
{
    const DCMListenerSettings defaults = DCMListenerSettings::defaults();
    EXPECT_EQ(defaults.aeTitle, AETitleFormatter::format(DCMListenerSettings::defaultAETitleSource()));
    QJsonObject json = defaults.toJson();
    // The title depends on the machine's host name, so it is removed before the remaining constant
    // fields are compared.
    json.remove(QStringLiteral("aeTitle"));
    EXPECT_EQ(json, object(R"({"port":1115,"syntax":2,"timeout":30,"isEnabled":true,
                               "advertiseWithBonjour":true,"securityProfile":1,"verifyPeer":false})"));
}

TEST(DCMListenerSettingsTest, TheDefaultTitleComesFromTheFirstSixteenCharactersOfTheHostName)
{
    // Characters are counted as they are seen, not as UTF-16 units. Each hospital emoji is two
    // units and each accented e is two code points, yet each counts once toward the sixteen. An
    // empty host name falls back to linux.
    const struct {
        QString hostName;
        QString source;
    } cases[] = {
        {QStringLiteral("pacs-gateway"), QStringLiteral("pacs-gateway")},
        {QStringLiteral("radiology-workstation-3"), QStringLiteral("radiology-workst")},
        // "é" written as e and a combining accent still counts as one character.
        {QStringLiteral("re\u0301ception-e\u0301tage-2-salle-b"), QStringLiteral("re\u0301ception-e\u0301tage-")},
        {QStringLiteral("\U0001F3E5\U0001F3E5-host-with-a-long-name"),
         QStringLiteral("\U0001F3E5\U0001F3E5-host-with-a-l")},
        {QString(), QStringLiteral("linux")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hostName.toStdString());
        EXPECT_EQ(DCMListenerSettings::defaultAETitleSource(c.hostName), c.source);
    }
}

TEST(DCMListenerSettingsTest, AbsentOptionalsStayAbsentThroughDecodingAndEncoding)
{
    // Holds only the four required fields.
    const QJsonObject stored = object(R"({"aeTitle":"CT1","port":104,"syntax":2,"timeout":20})");
    const DCMListenerSettings settings = DCMListenerSettings::fromJson(stored);
    EXPECT_EQ(settings, (DCMListenerSettings{.aeTitle = QStringLiteral("CT1"), .port = 104,
                                             .syntax = PreferredSyntaxForIncomingType::explicitLittleEndian,
                                             .timeout = 20}));
    // Absent optionals are left out when encoding rather than written as null or as defaults, so
    // the object comes back unchanged.
    EXPECT_EQ(settings.toJson(), stored);

    // A null optional decodes as absent, and an unknown key is ignored.
    const DCMListenerSettings withNulls = DCMListenerSettings::fromJson(object(
        R"({"aeTitle":"CT1","port":104,"syntax":27,"timeout":20,"isEnabled":null,"verifyPeer":true,"extra":"x"})"));
    EXPECT_EQ(withNulls.isEnabled, std::nullopt);
    EXPECT_EQ(withNulls.verifyPeer, true);
    EXPECT_EQ(withNulls.syntax, PreferredSyntaxForIncomingType::jpeg2000LosslessAndlossy);
}

TEST(DCMListenerSettingsTest, ARecordThatBreaksTheFormDoesNotDecode)
{
    // Each case breaks one rule. They cover a missing title or timeout, a port given as text or as
    // a fraction, a syntax number with no case, an optional of the wrong type, a security profile
    // out of range and a numeric title.
    const QByteArray cases[] = {
        R"({"port":104,"syntax":2,"timeout":20})",
        R"({"aeTitle":"CT1","port":"104","syntax":2,"timeout":20})",
        R"({"aeTitle":"CT1","port":104.5,"syntax":2,"timeout":20})",
        R"({"aeTitle":"CT1","port":104,"syntax":1,"timeout":20})",
        R"({"aeTitle":"CT1","port":104,"syntax":25,"timeout":20})",
        R"({"aeTitle":"CT1","port":104,"syntax":2})",
        R"({"aeTitle":"CT1","port":104,"syntax":2,"timeout":20,"isEnabled":"yes"})",
        R"({"aeTitle":"CT1","port":104,"syntax":2,"timeout":20,"securityProfile":6})",
        R"({"aeTitle":7,"port":104,"syntax":2,"timeout":20})",
    };
    for (const QByteArray& json : cases) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_ANY_THROW(DCMListenerSettings::fromJson(object(json)));
    }
}

TEST(DCMListenerSettingsTest, EveryFieldSurvivesARoundTrip)
{
    // Fields are given in declaration order and take edge values: the highest port, a zero
    // timeout, and each optional set away from its default.
    const DCMListenerSettings settings{
        QStringLiteral("GW"), 65535, PreferredSyntaxForIncomingType::implicitLittleEndianOnly, 0, false, false,
        TLSSecurityProfile::profile5, true,
    };
    EXPECT_EQ(DCMListenerSettings::fromJson(settings.toJson()), settings);
}

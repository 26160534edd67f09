/*
 * Builds the listener's default record and converts it to and from JSON under one set of key
 * constants, so a record written by toJson reads back under the same names. The required fields
 * are always written. The four optional fields are written only when present, and decoding is left
 * to JsonCoding. The default AE title is formed from the host's name, cut by grapheme count before
 * formatting.
 */
#include "BrivelGateway/Settings/DCMListenerSettings.h"

#include "KorDCMCore/AETitleFormatter.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QTextBoundaryFinder>

namespace {

// Each key names a field in the stored JSON and is shared by fromJson and toJson, so changing one
// also changes how records already stored are read.
const QString aeTitleKey = QStringLiteral("aeTitle");
const QString portKey = QStringLiteral("port");
const QString syntaxKey = QStringLiteral("syntax");
const QString timeoutKey = QStringLiteral("timeout");
const QString isEnabledKey = QStringLiteral("isEnabled");
const QString advertiseWithBonjourKey = QStringLiteral("advertiseWithBonjour");
const QString securityProfileKey = QStringLiteral("securityProfile");
const QString verifyPeerKey = QStringLiteral("verifyPeer");

// The first count characters as a reader sees them: a letter with its accents counts once.
QString firstCharacters(const QString& text, int count)
{
    // Grapheme boundaries treat a base letter with its combining accents as one step, e.g. "é"
    // written as e plus a combining accent is two code units but one step.
    QTextBoundaryFinder boundaries(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    // Each pass moves one boundary; on text shorter than count the finder returns a negative value
    // and the loop stops with end at the last boundary found.
    for (int taken = 0; taken < count; ++taken) {
        const qsizetype next = boundaries.toNextBoundary();
        if (next < 0)
            break;
        end = next;
    }
    // Cutting at a grapheme boundary never splits an accent from its letter; when no boundary is
    // found end stays 0 and the result is empty.
    return text.left(end);
}

template <typename T>
void insertIfPresent(QJsonObject& json, const QString& key, const std::optional<T>& value)
{
    // An absent optional adds nothing, so no null value is ever written for it.
    if (value)
        json.insert(key, JsonCoding::encode(*value));
}

} // namespace

DCMListenerSettings DCMListenerSettings::defaults()
{
    // The aggregate is initialised by position in field order (title, port, syntax, timeout,
    // enabled, announced, profile, verify), so reordering the struct's fields shifts these values.
    return {
        AETitleFormatter::format(defaultAETitleSource()),
        1115,
        PreferredSyntaxForIncomingType::explicitLittleEndian,
        30,
        true,
        true,
        TLSSecurityProfile::profile1,
        false,
    };
}

QString DCMListenerSettings::defaultAETitleSource(const QString& hostName)
{
    // An empty host name falls back to "linux"; the 16-character cut happens here, before
    // defaults() passes the result to AETitleFormatter.
    return firstCharacters(hostName.isEmpty() ? QStringLiteral("linux") : hostName, 16);
}

DCMListenerSettings DCMListenerSettings::fromJson(const QJsonObject& json)
{
    // Positional initialisation again follows the struct's field order; each optional field is
    // decoded as std::optional so a missing key can become absent rather than failing.
    return {
        JsonCoding::decode<QString>(json.value(aeTitleKey)),
        JsonCoding::decode<qint64>(json.value(portKey)),
        PreferredSyntaxForIncomingType::fromJson(json.value(syntaxKey)),
        JsonCoding::decode<qint64>(json.value(timeoutKey)),
        JsonCoding::decode<std::optional<bool>>(json.value(isEnabledKey)),
        JsonCoding::decode<std::optional<bool>>(json.value(advertiseWithBonjourKey)),
        JsonCoding::decode<std::optional<TLSSecurityProfile>>(json.value(securityProfileKey)),
        JsonCoding::decode<std::optional<bool>>(json.value(verifyPeerKey)),
    };
}

QJsonObject DCMListenerSettings::toJson() const
{
    // The four required fields are always written, whatever their values.
    QJsonObject json{
        {aeTitleKey, aeTitle},
        {portKey, port},
        {syntaxKey, syntax.toJson()},
        {timeoutKey, timeout},
    };
    insertIfPresent(json, isEnabledKey, isEnabled);
    insertIfPresent(json, advertiseWithBonjourKey, advertiseWithBonjour);
    insertIfPresent(json, securityProfileKey, securityProfile);
    insertIfPresent(json, verifyPeerKey, verifyPeer);
    return json;
}

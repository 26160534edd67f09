/*
 * Maps each status kind to its number, title, symbol and colour, and encodes it as JSON with a
 * single key naming the case. The JSON form holds a reason object for unknown and inaccessible and
 * an empty object for accessable. fromJson reverses this, rejecting forms with no case key or more
 * than one, and requiring a string reason where the case has one.
 */
#include "DicomModel/DicomNodeStatus.h"

#include "DicomModel/DicomModelErrors.h"

#include <QStringList>

namespace {

// These texts are the JSON case keys; a form written with a different text would no longer decode.
const QString unknownKey = QStringLiteral("unknown");
const QString accessableKey = QStringLiteral("accessable");
const QString inaccessibleKey = QStringLiteral("inaccessible");
const QString reasonKey = QStringLiteral("reason");

QString caseKey(DicomNodeStatus::Kind kind)
{
    switch (kind) {
    case DicomNodeStatus::Kind::unknown:
        return unknownKey;
    case DicomNodeStatus::Kind::accessable:
        return accessableKey;
    case DicomNodeStatus::Kind::inaccessible:
        return inaccessibleKey;
    }
    return {};
}

// An object is assumed, since fromJson checks that first; a missing reason is keyNotFound, a
// non-string one typeMismatch.
QString decodeReason(const QJsonValue& caseValue)
{
    const QJsonObject values = caseValue.toObject();
    if (!values.contains(reasonKey))
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::keyNotFound,
                                      QStringLiteral("No value associated with key \"reason\"."));
    if (!values.value(reasonKey).isString())
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Expected to decode String for key \"reason\"."));
    return values.value(reasonKey).toString();
}

} // namespace

qint64 DicomNodeStatus::id() const
{
    // The numbers do not follow the enum's order: inaccessible comes before accessable.
    switch (m_kind) {
    case Kind::unknown:
        return 0;
    case Kind::inaccessible:
        return 1;
    case Kind::accessable:
        return 2;
    }
    return 0;
}

QString DicomNodeStatus::title() const
{
    switch (m_kind) {
    case Kind::unknown:
        return QStringLiteral("unknown");
    case Kind::inaccessible:
        return QStringLiteral("offline");
    case Kind::accessable:
        return QStringLiteral("online");
    }
    return {};
}

QString DicomNodeStatus::imageName() const
{
    switch (m_kind) {
    case Kind::unknown:
        return QStringLiteral("questionmark.diamond.fill");
    case Kind::inaccessible:
        return QStringLiteral("xmark.square.fill");
    case Kind::accessable:
        return QStringLiteral("checkmark.circle.fill");
    }
    return {};
}

QColor DicomNodeStatus::color() const
{
    switch (m_kind) {
    case Kind::unknown:
        return QColor(142, 142, 147);   // system grey
    case Kind::inaccessible:
        return QColor(255, 59, 48);     // system red
    case Kind::accessable:
        return QColor(52, 199, 89);     // system green
    }
    return {};
}

QJsonObject DicomNodeStatus::toJson() const
{
    QJsonObject values;
    // accessable has no reason, so its object stays empty; the other cases write their reason even
    // when it is empty.
    if (m_kind != Kind::accessable)
        values.insert(reasonKey, m_reason);
    return QJsonObject{{caseKey(m_kind), values}};
}

DicomNodeStatus DicomNodeStatus::fromJson(const QJsonObject& json)
{
    QStringList present;
    // Only the three case keys are counted, so {"unknown": {"reason": "x"}, "extra": 1} decodes as
    // unknown.
    for (const QString& key : {unknownKey, accessableKey, inaccessibleKey}) {
        if (json.contains(key))
            present << key;
    }
    // Both zero case keys and two of them fail, for example {"unknown": {...}, "accessable": {}}.
    if (present.size() != 1)
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Invalid number of keys found, expected one."));
    const QJsonValue caseValue = json.value(present.first());
    if (!caseValue.isObject())
        throw DicomModelDecodingError(DicomModelDecodingError::Kind::typeMismatch,
                                      QStringLiteral("Expected to decode Dictionary for key \"%1\".").arg(present.first()));
    // accessable ignores any reason inside its object.
    if (present.first() == accessableKey)
        return accessable();
    if (present.first() == unknownKey)
        return unknown(decodeReason(caseValue));
    return inaccessible(decodeReason(caseValue));
}

#include "BrivelGateway/Log/GatewayLogEvent.h"

#include "BrivelGateway/Log/GatewayLogTimestamp.h"
#include "BrivelGateway/Log/GatewayLogWrittenLine.h"
#include "KorUtils/Formatting/StrictJsonText.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

namespace {

// Strings as the log has always written them: quote, backslash and "/" escaped with a backslash,
// the short escapes for \b \f \n \r \t, other control characters as \u00xx, the rest as UTF-8;
// except U+0085, U+2028 and U+2029, written \u0085, \u2028 and \u2029: they end lines for some
// readers, which would cut the event in two.
void appendString(QByteArray& out, const QString& text)
{
    static const char hexDigits[] = "0123456789abcdef";
    out.append('"');
    const QByteArray utf8 = text.toUtf8();
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char byte = utf8[i];
        const auto unit = static_cast<unsigned char>(byte);
        if (unit == 0xC2 && i + 1 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x85) {
            out.append("\\u0085");
            ++i;
            continue;
        }
        if (unit == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80
            && (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 || static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
            out.append(static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
            i += 2;
            continue;
        }
        switch (unit) {
        case '"':
            out.append("\\\"");
            break;
        case '\\':
            out.append("\\\\");
            break;
        case '/':
            out.append("\\/");
            break;
        case '\b':
            out.append("\\b");
            break;
        case '\f':
            out.append("\\f");
            break;
        case '\n':
            out.append("\\n");
            break;
        case '\r':
            out.append("\\r");
            break;
        case '\t':
            out.append("\\t");
            break;
        default:
            if (unit < 0x20) {
                out.append("\\u00");
                out.append(hexDigits[unit >> 4]);
                out.append(hexDigits[unit & 0xF]);
            } else {
                out.append(byte);
            }
        }
    }
    out.append('"');
}

// Writes "key":value pairs, with the comma between them.
class ObjectWriter {
public:
    explicit ObjectWriter(QByteArray& out) : m_out(out) { m_out.append('{'); }
    ~ObjectWriter() { m_out.append('}'); }
    ObjectWriter(const ObjectWriter&) = delete;
    ObjectWriter& operator=(const ObjectWriter&) = delete;

    QByteArray& key(const QString& name)
    {
        if (!m_first)
            m_out.append(',');
        m_first = false;
        appendString(m_out, name);
        m_out.append(':');
        return m_out;
    }
    void string(const QString& name, const QString& value) { appendString(key(name), value); }
    void integer(const QString& name, qint64 value) { key(name).append(QByteArray::number(value)); }

private:
    QByteArray& m_out;
    bool m_first = true;
};

template <typename T>
std::optional<T> optionalValue(const QJsonObject& json, const QString& key)
{
    return JsonCoding::decode<std::optional<T>>(json.value(key));
}

std::optional<QMap<QString, QString>> detailsFromJson(const QJsonValue& json)
{
    if (json.isUndefined() || json.isNull())
        return std::nullopt;
    if (!json.isObject())
        throw JsonDecodingError(QStringLiteral("Expected to decode Dictionary."));
    QMap<QString, QString> details;
    const QJsonObject object = json.toObject();
    for (auto entry = object.begin(); entry != object.end(); ++entry)
        details.insert(entry.key(), JsonCoding::decode<QString>(entry.value()));
    return details;
}

std::optional<GatewayLogError> errorFromJson(const QJsonValue& json)
{
    if (json.isUndefined() || json.isNull())
        return std::nullopt;
    if (!json.isObject())
        throw JsonDecodingError(QStringLiteral("Expected to decode Dictionary."));
    return GatewayLogError::fromJson(json.toObject());
}

// Qt's JSON reader keeps an integer exactly only when it is written in plain digits within 64 bits: a
// number in another form (a fraction, an exponent, a value past 64 bits) becomes a double, rounded to
// the nearest one that holds an integer. Below 2^53 that is the number written; from there on the
// value is taken only when the line holds it in plain digits under its key.
void requireExactInteger(const QByteArray& line, const QString& key, std::optional<qint64> value)
{
    constexpr qint64 exactInDouble = qint64(1) << 53;
    if (!value || (*value > -exactInDouble && *value < exactInDouble))
        return;
    const QRegularExpression plainDigits(QStringLiteral("\"%1\"\\s*:\\s*(-?[0-9]+)(?![0-9.eE])").arg(key));
    QRegularExpressionMatchIterator matches = plainDigits.globalMatch(QString::fromUtf8(line));
    while (matches.hasNext()) {
        bool isInteger = false;
        const qint64 written = matches.next().captured(1).toLongLong(&isInteger);
        if (isInteger && written == *value)
            return;
    }
    throw JsonDecodingError(QStringLiteral("Number does not fit the integer type."));
}

} // namespace

QString GatewayLogEvent::newEventId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray GatewayLogEvent::toJsonLine() const
{
    QByteArray out;
    out.reserve(512);
    {
        // Keys in ascending order.
        ObjectWriter object(out);
        object.string(QStringLiteral("action"), action.rawValue());
        if (assocHash)
            object.string(QStringLiteral("assocHash"), *assocHash);
        if (attempt)
            object.integer(QStringLiteral("attempt"), *attempt);
        object.string(QStringLiteral("category"), category.rawValue());
        if (correlationId)
            object.string(QStringLiteral("correlationId"), *correlationId);
        if (details) {
            ObjectWriter entries(object.key(QStringLiteral("details")));
            for (auto entry = details->constBegin(); entry != details->constEnd(); ++entry)
                entries.string(entry.key(), entry.value());
        }
        if (error) {
            ObjectWriter fields(object.key(QStringLiteral("error")));
            fields.integer(QStringLiteral("code"), error->code);
            fields.string(QStringLiteral("domain"), error->domain);
            fields.string(QStringLiteral("message"), error->message);
        }
        object.string(QStringLiteral("eventId"), eventId);
        if (fileHash)
            object.string(QStringLiteral("fileHash"), *fileHash);
        if (fileSizeBytes)
            object.integer(QStringLiteral("fileSizeBytes"), *fileSizeBytes);
        object.string(QStringLiteral("level"), level.rawValue());
        object.string(QStringLiteral("outcome"), outcome.rawValue());
        object.string(QStringLiteral("timestamp"), timestampText(timestamp));
    }
    return out;
}

GatewayLogEvent GatewayLogEvent::fromJsonLine(const QByteArray& line)
{
    if (std::optional<GatewayLogEvent> event = decodeWrittenLogLine(line))
        return std::move(*event);
    // Qt's reader also takes lines that are not JSON, some of which it reads to text that cannot be
    // written back (a lone surrogate escape); the log never writes such a line.
    if (!isStrictJsonText(line))
        throw JsonDecodingError(QStringLiteral("The given data was not valid JSON."));
    // Qt's reader drops a U+FEFF that begins a text written without escapes, and keeps it when escaped.
    // In strict JSON its bytes stand only inside texts, where the escape means the same.
    const QByteArrayView feff("\xEF\xBB\xBF");
    const QByteArray parsed = line.contains(feff) ? QByteArray(line).replace(feff, "\\ufeff") : line;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(parsed, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        throw JsonDecodingError(QStringLiteral("The given data was not valid JSON."));
    GatewayLogEvent event = fromJsonObject(document.object());
    requireExactInteger(line, QStringLiteral("fileSizeBytes"), event.fileSizeBytes);
    requireExactInteger(line, QStringLiteral("attempt"), event.attempt);
    requireExactInteger(line, QStringLiteral("code"), event.error ? std::optional(event.error->code) : std::nullopt);
    return event;
}

GatewayLogEvent GatewayLogEvent::fromJsonObject(const QJsonObject& json)
{
    GatewayLogEvent event;
    event.eventId = JsonCoding::decode<QString>(json.value(QStringLiteral("eventId")));
    event.timestamp = timestampFromText(JsonCoding::decode<QString>(json.value(QStringLiteral("timestamp"))));
    event.level = GatewayLogLevel::fromJson(json.value(QStringLiteral("level")));
    event.category = GatewayLogCategory::fromJson(json.value(QStringLiteral("category")));
    event.action = GatewayLogAction::fromJson(json.value(QStringLiteral("action")));
    event.outcome = GatewayLogOutcome::fromJson(json.value(QStringLiteral("outcome")));
    event.correlationId = optionalValue<QString>(json, QStringLiteral("correlationId"));
    event.assocHash = optionalValue<QString>(json, QStringLiteral("assocHash"));
    event.fileHash = optionalValue<QString>(json, QStringLiteral("fileHash"));
    event.fileSizeBytes = optionalValue<qint64>(json, QStringLiteral("fileSizeBytes"));
    event.attempt = optionalValue<qint64>(json, QStringLiteral("attempt"));
    event.details = detailsFromJson(json.value(QStringLiteral("details")));
    event.error = errorFromJson(json.value(QStringLiteral("error")));
    return event;
}

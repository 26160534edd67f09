#include "BrivelGateway/Log/GatewayLogWrittenLine.h"

#include "BrivelGateway/Log/GatewayLogTimestamp.h"
#include "KorUtils/Formatting/ByteCursor.h"
#include "KorUtils/Formatting/WellFormedUtf8.h"

#include <QStringDecoder>

#include <array>
#include <limits>

namespace {

// The keys the writer uses, in the order it writes them.
enum class LineKey { action, assocHash, attempt, category, correlationId, details, error, eventId, fileHash,
                 fileSizeBytes, level, outcome, timestamp };
constexpr std::array<const char*, 13> keyNames{"action",  "assocHash", "attempt",       "category", "correlationId",
                                               "details", "error",     "eventId",       "fileHash", "fileSizeBytes",
                                               "level",   "outcome",   "timestamp"};

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;   // the writer writes lower-case digits only
}

// The text of a string's UTF-8 bytes. QString::fromUtf8 drops a U+FEFF at the start as a byte order
// mark; inside a JSON string it is a character like any other.
QString textOfUtf8(QByteArrayView utf8)
{
    if (!utf8.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(utf8);
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

class Reader : public ByteCursor {
public:
    Reader(QByteArrayView line, GatewayLogRepeatedTexts* texts) : ByteCursor(line), m_texts(texts) {}

    // A string with only the writer's escapes: \" \\ \/ \b \f \n \r \t and \u00xx for control characters.
    // repeated: a text that other lines are likely to hold too.
    std::optional<QString> string(bool repeated = false)
    {
        if (!take('"'))
            return std::nullopt;
        const char* start = m_at;
        while (m_at != m_end && *m_at != '"' && *m_at != '\\' && static_cast<uchar>(*m_at) >= 0x20)
            ++m_at;
        if (m_at != m_end && *m_at == '"') {
            const QByteArrayView bytes(start, m_at++ - start);
            return repeated && m_texts ? m_texts->text(bytes) : textOfUtf8(bytes);
        }
        QByteArray bytes(start, m_at - start);
        while (m_at != m_end) {
            const auto c = static_cast<uchar>(*m_at++);
            if (c == '"')
                return textOfUtf8(bytes);
            if (c < 0x20)
                return std::nullopt;
            if (c != '\\') {
                bytes.append(static_cast<char>(c));
                continue;
            }
            if (m_at == m_end)
                return std::nullopt;
            switch (*m_at++) {
            case '"':
                bytes.append('"');
                break;
            case '\\':
                bytes.append('\\');
                break;
            case '/':
                bytes.append('/');
                break;
            case 'b':
                bytes.append('\b');
                break;
            case 'f':
                bytes.append('\f');
                break;
            case 'n':
                bytes.append('\n');
                break;
            case 'r':
                bytes.append('\r');
                break;
            case 't':
                bytes.append('\t');
                break;
            case 'u': {
                // Control characters, and the three line ends beyond ASCII that a reader may split at.
                if (m_end - m_at < 4)
                    return std::nullopt;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = hexValue(m_at[i]);
                    if (digit < 0)
                        return std::nullopt;
                    unit = unit * 16 + digit;
                }
                if (unit < 0x20)
                    bytes.append(static_cast<char>(unit));
                else if (unit == 0x85 || unit == 0x2028 || unit == 0x2029)
                    bytes.append(QString(QChar(char16_t(unit))).toUtf8());
                else
                    return std::nullopt;
                m_at += 4;
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // An integer as the writer writes it: no sign but "-", no leading zero, no "-0", any 64-bit value.
    std::optional<qint64> integer()
    {
        const bool negative = take('-');
        const char* start = m_at;
        // The magnitude of the smallest value is one more than that of the largest.
        const quint64 limit = quint64(std::numeric_limits<qint64>::max()) + (negative ? 1 : 0);
        quint64 magnitude = 0;
        while (m_at != m_end && *m_at >= '0' && *m_at <= '9') {
            const auto digit = static_cast<unsigned>(*m_at++ - '0');
            if (magnitude > (limit - digit) / 10)
                return std::nullopt;   // beyond 64 bits: left to the general decoder, which refuses it
            magnitude = magnitude * 10 + digit;
        }
        const qsizetype digits = m_at - start;
        if (digits == 0 || (digits > 1 && *start == '0') || (negative && magnitude == 0))
            return std::nullopt;
        if (!negative)
            return qint64(magnitude);
        return magnitude == limit ? std::numeric_limits<qint64>::min() : -qint64(magnitude);
    }

    // The next key of an object, as an index into keyNames; none for a key the writer does not write.
    std::optional<LineKey> key()
    {
        if (!take('"'))
            return std::nullopt;
        const char* start = m_at;
        while (m_at != m_end && *m_at != '"' && *m_at != '\\')
            ++m_at;
        if (!take('"'))
            return std::nullopt;
        const QByteArrayView name(start, m_at - 1 - start);
        for (std::size_t i = 0; i < keyNames.size(); ++i) {
            if (name == QByteArrayView(keyNames[i]))
                return static_cast<LineKey>(i);
        }
        return std::nullopt;
    }

    // Exactly "name": before a value.
    bool fixedKey(QByteArrayView name)
    {
        if (!take('"') || m_end - m_at < name.size() + 2 || QByteArrayView(m_at, name.size()) != name)
            return false;
        m_at += name.size();
        return take('"') && take(':');
    }

private:
    GatewayLogRepeatedTexts* m_texts;
};

template <typename Enum>
std::optional<Enum> enumValue(Reader& reader)
{
    const std::optional<QString> raw = reader.string();
    return raw ? Enum::fromRawValue(*raw) : std::nullopt;
}

// {"key":"value",...} with keys in ascending order, as a QMap writes them.
std::optional<QMap<QString, QString>> details(Reader& reader)
{
    if (!reader.take('{'))
        return std::nullopt;
    QMap<QString, QString> entries;
    if (reader.take('}'))
        return entries;
    do {
        std::optional<QString> key = reader.string(true);
        if (!key || !reader.take(':') || (!entries.isEmpty() && !(entries.lastKey() < *key)))
            return std::nullopt;
        std::optional<QString> value = reader.string(true);
        if (!value)
            return std::nullopt;
        entries.insert(entries.cend(), std::move(*key), std::move(*value));
    } while (reader.take(','));
    if (!reader.take('}'))
        return std::nullopt;
    return entries;
}

std::optional<GatewayLogError> error(Reader& reader)
{
    GatewayLogError error;
    if (!reader.take('{') || !reader.fixedKey("code"))
        return std::nullopt;
    const std::optional<qint64> code = reader.integer();
    if (!code || !reader.take(',') || !reader.fixedKey("domain"))
        return std::nullopt;
    std::optional<QString> domain = reader.string();
    if (!domain || !reader.take(',') || !reader.fixedKey("message"))
        return std::nullopt;
    std::optional<QString> message = reader.string();
    if (!message || !reader.take('}'))
        return std::nullopt;
    return GatewayLogError{std::move(*domain), *code, std::move(*message)};
}

// Reads the value of one key into the event; false when it is not in the writer's form.
bool readValue(Reader& reader, LineKey key, GatewayLogEvent& event)
{
    const auto into = [](auto& field, auto value) {
        if (!value)
            return false;
        field = std::move(*value);
        return true;
    };
    switch (key) {
    case LineKey::action:
        return into(event.action, enumValue<GatewayLogAction>(reader));
    case LineKey::assocHash:
        return into(event.assocHash, reader.string());
    case LineKey::attempt:
        return into(event.attempt, reader.integer());
    case LineKey::category:
        return into(event.category, enumValue<GatewayLogCategory>(reader));
    case LineKey::correlationId:
        return into(event.correlationId, reader.string(true));
    case LineKey::details:
        return into(event.details, details(reader));
    case LineKey::error:
        return into(event.error, error(reader));
    case LineKey::eventId:
        return into(event.eventId, reader.string());
    case LineKey::fileHash:
        return into(event.fileHash, reader.string());
    case LineKey::fileSizeBytes:
        return into(event.fileSizeBytes, reader.integer());
    case LineKey::level:
        return into(event.level, enumValue<GatewayLogLevel>(reader));
    case LineKey::outcome:
        return into(event.outcome, enumValue<GatewayLogOutcome>(reader));
    case LineKey::timestamp: {
        const std::optional<QString> text = reader.string();
        if (!text)
            return false;
        try {
            event.timestamp = timestampFromText(*text);
        } catch (const std::exception&) {
            return false;
        }
        return true;
    }
    }
    return false;
}

} // namespace

QString GatewayLogRepeatedTexts::text(QByteArrayView utf8)
{
    if (utf8.size() > maxLength)
        return textOfUtf8(utf8);
    const auto found = m_texts.constFind(QByteArray::fromRawData(utf8.data(), utf8.size()));
    if (found != m_texts.constEnd())
        return *found;
    if (m_texts.size() >= maxCount)
        m_texts.clear();
    QString text = textOfUtf8(utf8);
    m_texts.insert(utf8.toByteArray(), text);
    return text;
}

std::optional<GatewayLogEvent> decodeWrittenLogLine(QByteArrayView line, GatewayLogRepeatedTexts* texts)
{
    // Strings are taken from the bytes as they are: the line must be well-formed UTF-8, as a JSON
    // document must.
    Reader reader(line, texts);
    if (!isWellFormedUtf8(line) || !reader.take('{'))
        return std::nullopt;
    GatewayLogEvent event;
    unsigned seen = 0;
    int last = -1;
    do {
        const std::optional<LineKey> key = reader.key();
        if (!key || static_cast<int>(*key) <= last || !reader.take(':') || !readValue(reader, *key, event))
            return std::nullopt;
        last = static_cast<int>(*key);
        seen |= 1u << last;
    } while (reader.take(','));
    if (!reader.take('}') || !reader.atEnd())
        return std::nullopt;
    constexpr unsigned required = 1u << int(LineKey::action) | 1u << int(LineKey::category) | 1u << int(LineKey::eventId)
                                  | 1u << int(LineKey::level) | 1u << int(LineKey::outcome) | 1u << int(LineKey::timestamp);
    if ((seen & required) != required)
        return std::nullopt;
    return event;
}

#pragma once

#include "BrivelGateway/Log/GatewayLogEvent.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

// Reads a line in exactly the form GatewayLogEvent::toJsonLine() writes (keys in ascending order, no
// white space, the writer's escapes, 64-bit integers in plain digits) without building a JSON document,
// which makes up most of the time of reading a large log. Any other line, valid or not, gives none
// and is left to the general decoder; a line this accepts, the general decoder reads to the same event.
//
// texts, when given, lends its copies of short texts that lines repeat (detail keys and values,
// correlation ids), so that many events read from one log share them instead of each holding its own.
class GatewayLogRepeatedTexts;
std::optional<GatewayLogEvent> decodeWrittenLogLine(QByteArrayView line, GatewayLogRepeatedTexts* texts = nullptr);

// Short texts already read, by their bytes; used by one thread at a time.
class GatewayLogRepeatedTexts {
public:
    // The text of these UTF-8 bytes, shared with earlier calls that gave the same bytes.
    QString text(QByteArrayView utf8);

private:
    static constexpr qsizetype maxLength = 32;     // longer texts are hashes and ids, rarely repeated
    static constexpr qsizetype maxCount = 4096;    // then it starts over, so that it never grows without end
    QHash<QByteArray, QString> m_texts;
};

#pragma once

#include "BrivelGateway/Log/GatewayLogEvent.h"

#include <QByteArrayView>

#include <optional>

// Reads a line in exactly the form GatewayLogEvent::toJsonLine() writes (keys in ascending order, no
// white space, the writer's escapes, integers of at most 15 digits) without building a JSON document,
// which makes up most of the time of reading a large log. Any other line, valid or not, gives none
// and is left to the general decoder; a line this accepts, the general decoder reads to the same event.
std::optional<GatewayLogEvent> decodeWrittenLogLine(QByteArrayView line);

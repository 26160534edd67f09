// Reads the input as a line of the transfer log, by the fast reader of the writer's own form and by the
// JSON reader: an event that either reads is written back as a line that reads as the same event.
#include "BrivelGateway/Log/GatewayLogEvent.h"
#include "BrivelGateway/Log/GatewayLogWrittenLine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray line(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<GatewayLogEvent> event;
    try {
        event = GatewayLogEvent::fromJsonLine(line);
    } catch (const std::exception&) {
        return 0;
    }
    const QByteArray written = event->toJsonLine();
    // One line: none of the characters that end a line for some reader stays unescaped.
    for (const QByteArray end : {QByteArray("\n"), QByteArray("\r"), QByteArray("\xc2\x85"), QByteArray("\xe2\x80\xa8"),
                                 QByteArray("\xe2\x80\xa9")}) {
        if (written.contains(end))
            std::abort();
    }
    const std::optional<GatewayLogEvent> fast = decodeWrittenLogLine(written);
    if (!fast || !(*fast == *event) || !(GatewayLogEvent::fromJsonLine(written) == *event))
        std::abort();
    return 0;
}

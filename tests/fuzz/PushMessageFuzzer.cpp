// Reads the input as a message of the push channel: a message is decoded or refused with a decoding error,
// and one that decodes reads back as itself from its own JSON.
#include "BrivelAPI/Websocket/WebSocketMessage.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <QJsonDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    try {
        const WebSocketMessage message = WebSocketMessage::fromJson(document.object());
        const WebSocketMessage again = WebSocketMessage::fromJson(message.toJson());
        if (again.kind() != message.kind() || again.toJson() != message.toJson())
            std::abort();
    } catch (const JsonDecodingError&) {
    }
    return 0;
}

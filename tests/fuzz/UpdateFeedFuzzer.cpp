// Reads the input as the update feed: a feed is read or refused with the feed's own error, never otherwise.
#include "BrivelGateway/Updates/GatewayUpdateFeedError.h"
#include "BrivelGateway/Updates/GatewayUpdateItem.h"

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
        const GatewayUpdateItem item = GatewayUpdateItem::fromJson(document.object());
        if (item.version.isEmpty() || item.shownVersion().isEmpty() || !item.downloadPageUrl.isValid())
            std::abort();
    } catch (const GatewayUpdateFeedError&) {
    }
    return 0;
}

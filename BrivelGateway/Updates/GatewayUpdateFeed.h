#pragma once

#include "BrivelGateway/Updates/GatewayUpdateItem.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QString>
#include <QUrl>

#include <QCoro/QCoroTask>

// The gateway's update layer: it reads which release is the newest from the feed named in the
// bundle information (GatewayUpdateItem describes the document). It only tells; it never downloads
// or runs anything.
class GatewayUpdateFeed {
public:
    GatewayUpdateFeed() = delete;

    static inline const QString bundleKey = QStringLiteral("BRIVEL_UPDATE_FEED_URL");

    // The bundle's feed address, else the one built in; an invalid address when the bundle's text is none.
    static QUrl address(const BundleInfo& bundle = BundleInfo::main());
    static QUrl builtInAddress();
    // An https address with a host, or plain http to this computer.
    static bool isAllowedAddress(const QUrl& url);

    // The newest release the feed names, fetched on the shared session without credentials. Throws
    // GatewayUpdateFeedError, or the cloud client's BrvHttpClientError when no usable reply came.
    static QCoro::Task<GatewayUpdateItem> newest(QUrl feed);
};

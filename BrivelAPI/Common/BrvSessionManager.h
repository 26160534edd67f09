#pragma once

#include "BrivelAPI/Common/BrvHostTrustTable.h"
#include "BrivelAPI/Common/BrvHttpRequest.h"
#include "BrivelAPI/Common/BrvHttpResponse.h"

#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>

class BrvConnectionPool;
class QNetworkAccessManager;

// The one HTTP session of the process, over one QNetworkAccessManager living on the GUI thread
// (Qt does the socket work on threads of its own); bodies streamed from a file or device go by an
// HTTP/1.1 writer of our own (BrvStreamedReply) unless a proxy applies. It refuses hosts outside its
// trust table and plain http to any host but this computer, validates every certificate in the
// standard way (pinned keys only on top), follows redirects only within the same origin, and cuts a
// request that stays silent for the request time-out or runs longer than the resource time-out.
class BrvSessionManager : public QObject {
public:
    static constexpr std::chrono::milliseconds defaultRequestTimeout = std::chrono::seconds(120);
    static constexpr std::chrono::milliseconds defaultResourceTimeout = std::chrono::seconds(1800);

    // The session of the process, with the product's trust table; created on first use.
    static BrvSessionManager& shared();

    explicit BrvSessionManager(BrvHostTrustTable trustTable, QObject* parent = nullptr);
    ~BrvSessionManager() override;

    // Sends the request; may be called from any thread. The caller resumes exactly once, on the GUI
    // thread, with the reply, or with the client's error in BrvHttpResponse::error when none came.
    // Status and content type are not judged here (see AsyncHandler::validate).
    QCoro::Task<BrvHttpResponse> send(BrvHttpRequest request);

    // request: the longest silence (no byte sent or received); resource: the longest whole transfer.
    void setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds resource);
    std::chrono::milliseconds requestTimeout() const;
    std::chrono::milliseconds resourceTimeout() const;

    // Certificate authorities trusted in addition to the system's, such as a site's own CA.
    void addCaCertificates(const QList<QSslCertificate>& certificates);
    QSslConfiguration sslConfiguration() const;
    const BrvHostTrustTable& trustTable() const { return m_trustTable; }

    // GUI thread only: the manager, created on first use.
    QNetworkAccessManager& network();
    // GUI thread only: where our own writer keeps connections between requests.
    BrvConnectionPool& connectionPool() { return *m_connections; }
    // GUI thread only: no connection made before serves another request.
    void clearConnectionCaches();
    // GUI thread only: ends every connection and the threads Qt and this session keep them on, and waits
    // for them. Qt's TLS support goes with the application object, so this must come before it goes;
    // the shared session does it as the application object ends.
    void closeConnections();

    // GUI thread only: starts the request; done gets the outcome exactly once, later, on the GUI thread.
    void startTransfer(BrvHttpRequest request, std::function<void(BrvHttpResponse)> done);

private:
    const BrvHostTrustTable m_trustTable;
    mutable std::mutex m_mutex;   // guards the settings below
    std::chrono::milliseconds m_requestTimeout = defaultRequestTimeout;
    std::chrono::milliseconds m_resourceTimeout = defaultResourceTimeout;
    QSslConfiguration m_sslConfiguration;
    std::unique_ptr<QNetworkAccessManager> m_network;
    std::unique_ptr<BrvConnectionPool> m_connections;
};

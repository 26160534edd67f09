#include "BrivelAPI/Common/BrvSessionManager.h"

#include "BrivelAPI/Common/BrvNetworkActivityLogger.h"
#include "BrivelAPI/Common/Internal/BrvConnectionPool.h"
#include "BrivelAPI/Common/Internal/BrvTransfer.h"

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QThread>

#include <coroutine>

namespace {

struct SendState {
    std::coroutine_handle<> waiting;
    std::optional<BrvHttpResponse> response;
};

// Suspends the caller until the transfer, started on the GUI thread, hands back its reply; the
// caller is resumed there.
class SendAwaiter {
public:
    SendAwaiter(BrvSessionManager* session, BrvHttpRequest request) : m_session(session), m_request(std::move(request)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        QMetaObject::invokeMethod(m_session, [session = m_session, request = m_request, state = m_state] {
            session->startTransfer(request, [state](BrvHttpResponse response) {
                state->response = std::move(response);
                state->waiting.resume();
            });
        }, Qt::QueuedConnection);
    }
    BrvHttpResponse await_resume() { return std::move(*m_state->response); }

private:
    BrvSessionManager* m_session;
    BrvHttpRequest m_request;
    std::shared_ptr<SendState> m_state = std::make_shared<SendState>();
};

} // namespace

BrvSessionManager& BrvSessionManager::shared()
{
    static BrvSessionManager* const session = [] {
        QCoreApplication* application = QCoreApplication::instance();
        Q_ASSERT(application);
        auto owned = std::make_unique<BrvSessionManager>(BrvHostTrustTable::defaults());
        BrvSessionManager* created = owned.get();
        if (created->thread() != application->thread())
            created->moveToThread(application->thread());
        // Owned by the application object, so it goes before Qt does; the parent is set on the GUI thread.
        QMetaObject::invokeMethod(application, [created, application] { created->setParent(application); },
                                  Qt::QueuedConnection);
        // Runs first thing as the application object ends: its children, the session among them, go
        // only after Qt's TLS support, and a socket closed then would look for it in vain.
        qAddPostRoutine([] { shared().closeConnections(); });
        owned.release();
        return created;
    }();
    return *session;
}

BrvSessionManager::BrvSessionManager(BrvHostTrustTable trustTable, QObject* parent)
    : QObject(parent), m_trustTable(std::move(trustTable)), m_sslConfiguration(QSslConfiguration::defaultConfiguration()),
      m_connections(std::make_unique<BrvConnectionPool>())
{
}

BrvSessionManager::~BrvSessionManager() = default;

QCoro::Task<BrvHttpResponse> BrvSessionManager::send(BrvHttpRequest request)
{
    // A named awaiter: g++ 12 mishandles some temporaries inside a co_await expression.
    SendAwaiter awaiter(this, std::move(request));
    BrvHttpResponse response = co_await awaiter;
    co_return response;
}

void BrvSessionManager::setTimeouts(std::chrono::milliseconds request, std::chrono::milliseconds resource)
{
    std::lock_guard lock(m_mutex);
    m_requestTimeout = request;
    m_resourceTimeout = resource;
}

std::chrono::milliseconds BrvSessionManager::requestTimeout() const
{
    std::lock_guard lock(m_mutex);
    return m_requestTimeout;
}

std::chrono::milliseconds BrvSessionManager::resourceTimeout() const
{
    std::lock_guard lock(m_mutex);
    return m_resourceTimeout;
}

void BrvSessionManager::addCaCertificates(const QList<QSslCertificate>& certificates)
{
    {
        std::lock_guard lock(m_mutex);
        m_sslConfiguration.addCaCertificates(certificates);
    }
    // A kept connection holds the configuration it was made with; drop them so the next one trusts anew.
    QMetaObject::invokeMethod(this, [this] { clearConnectionCaches(); },
                              QThread::currentThread() == thread() ? Qt::DirectConnection : Qt::QueuedConnection);
}

QSslConfiguration BrvSessionManager::sslConfiguration() const
{
    std::lock_guard lock(m_mutex);
    return m_sslConfiguration;
}

void BrvSessionManager::clearConnectionCaches()
{
    if (m_network)
        m_network->clearConnectionCache();
    m_connections->clear();
}

void BrvSessionManager::closeConnections()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_connections->closeAll();
    m_network.reset();   // waits for Qt's network thread, where its sockets close
}

QNetworkAccessManager& BrvSessionManager::network()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!m_network) {
        m_network = std::make_unique<QNetworkAccessManager>();
        m_network->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    }
    return *m_network;
}

void BrvSessionManager::startTransfer(BrvHttpRequest request, std::function<void(BrvHttpResponse)> done)
{
    auto logged = [done = std::move(done)](BrvHttpResponse response) {
        BrvNetworkActivityLogger::requestCompleted(response);
        done(std::move(response));
    };
    auto* transfer = new BrvTransfer(*this, std::move(request), std::move(logged));   // owned by this; deletes itself
    transfer->start();
}

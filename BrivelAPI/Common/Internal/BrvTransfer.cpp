#include "BrivelAPI/Common/Internal/BrvTransfer.h"

#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/Internal/BrvStreamedReply.h"
#include "BrivelAPI/Common/NetworkReachability.h"

#include <QBuffer>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSslConfiguration>

#include <utility>

using Kind = BrvHttpClientError::Kind;
using TransportFailure = BrvHttpClientError::TransportFailure;

namespace {

bool sameOrigin(const QUrl& left, const QUrl& right)
{
    return left.scheme() == right.scheme() && left.host() == right.host()
        && left.port(left.scheme() == QLatin1String("https") ? 443 : 80)
        == right.port(right.scheme() == QLatin1String("https") ? 443 : 80);
}

// Codes Qt gives for a reply that arrived with a status outside 200 to 299: the status tells it all.
// (Qt gives 400 as ProtocolInvalidOperationError.)
bool isStatusError(QNetworkReply::NetworkError code)
{
    return code == QNetworkReply::ProtocolInvalidOperationError
        || (code >= QNetworkReply::ContentAccessDenied && code <= QNetworkReply::UnknownContentError
            && code != QNetworkReply::ContentReSendError)
        || (code >= QNetworkReply::InternalServerError && code <= QNetworkReply::UnknownServerError);
}

// Whether the session's manager would send a request to url through a proxy.
bool proxyApplies(const QNetworkAccessManager& network, const QUrl& url)
{
    const QNetworkProxy::ProxyType own = network.proxy().type();
    if (own != QNetworkProxy::DefaultProxy)
        return own != QNetworkProxy::NoProxy;
    const QNetworkProxyQuery query(url);
    const QList<QNetworkProxy> proxies = network.proxyFactory() ? network.proxyFactory()->queryProxy(query)
                                                                : QNetworkProxyFactory::proxyForQuery(query);
    return !proxies.isEmpty() && proxies.first().type() != QNetworkProxy::NoProxy;
}

} // namespace

BrvTransfer::BrvTransfer(BrvSessionManager& session, BrvHttpRequest request, std::function<void(BrvHttpResponse)> done)
    : QObject(&session), m_session(session), m_request(std::move(request)), m_done(std::move(done))
{
    m_idleTimer.setSingleShot(true);
    m_totalTimer.setSingleShot(true);
    m_retryTimer.setSingleShot(true);
    // Never earlier than the settings say (a coarse timer may fire 5 % early).
    for (QTimer* timer : {&m_idleTimer, &m_totalTimer, &m_retryTimer})
        timer->setTimerType(Qt::PreciseTimer);
    connect(&m_idleTimer, &QTimer::timeout, this, [this] { abortReply(AbortReason::timedOut); });
    connect(&m_totalTimer, &QTimer::timeout, this, [this] { abortReply(AbortReason::timedOut); });
    connect(&m_retryTimer, &QTimer::timeout, this, [this] { sendAttempt(); });
}

BrvTransfer::~BrvTransfer()
{
    if (m_request.cancellation && m_cancelActionId != 0)
        m_request.cancellation->removeAction(m_cancelActionId);
}

void BrvTransfer::start()
{
    if (m_request.cancellation) {
        // Runs on the cancelling thread: only post. The action is removed before this object dies.
        m_cancelActionId = m_request.cancellation->addAction(
            [this] { QMetaObject::invokeMethod(this, [this] { cancel(); }, Qt::QueuedConnection); });
        if (m_request.cancellation->isCancelled())
            return fail(BrvHttpClientError(Kind::explicitlyCancelled));
    }

    const QUrl& url = m_request.url;
    const QString scheme = url.scheme();
    if (!url.isValid() || url.host().isEmpty())
        return fail(BrvHttpClientError(Kind::invalidRequest, std::nullopt, TransportFailure::none,
                                       QStringLiteral("The request has no valid URL.")));
    if (scheme == QLatin1String("https")) {
        m_evaluator = m_session.trustTable().evaluator(url.host());
        if (!m_evaluator)
            return fail(BrvHttpClientError(Kind::serverTrustFailed, std::nullopt, TransportFailure::none,
                                           QStringLiteral("No trust evaluator is set for host %1.").arg(url.host())));
    } else if (scheme == QLatin1String("http")) {
        if (!NetworkReachability::isLoopbackHost(url.host()))
            return fail(BrvHttpClientError(Kind::serverTrustFailed, std::nullopt, TransportFailure::none,
                                           QStringLiteral("Plain http is allowed only to this computer.")));
    } else {
        return fail(BrvHttpClientError(Kind::invalidRequest, std::nullopt, TransportFailure::none,
                                       QStringLiteral("The URL scheme %1 is not supported.").arg(scheme)));
    }
    sendAttempt();
}

void BrvTransfer::sendAttempt()
{
    m_abortReason = AbortReason::none;
    m_pinnedKeysChecked = false;
    m_sslErrors.clear();
    QNetworkReply* reply = createReply();
    if (!reply)
        return;
    m_reply = reply;

    const auto touch = [this] {
        if (m_reply)
            m_idleTimer.start(m_session.requestTimeout());
    };
    connect(reply, &QNetworkReply::uploadProgress, this, [this, touch](qint64 sent, qint64 total) {
        touch();
        // A cancelled request reports nothing more, even before its abort has been carried out; and
        // Qt closes with a report of 0 of 0, which tells nothing.
        const bool cancelled = m_request.cancellation && m_request.cancellation->isCancelled();
        if (m_request.uploadProgress && m_abortReason == AbortReason::none && !m_completed && !cancelled
            && (sent != 0 || total != 0))
            m_request.uploadProgress(sent, total);
    });
    // Qt's replies hold the whole body: one that passes the limit, or declares that it will, ends the
    // request, so that a peer cannot fill the memory. The session's own replies keep limits of theirs.
    // Qt's HTTP thread hands over at most a read buffer at a time and waits until it was read: the body
    // is taken here as it comes and counted, so that what is held never passes the limit by more than a
    // read buffer. (Without a read buffer, Qt's thread keeps handing over whatever it reads, and the
    // reply reports nothing until it has caught up.)
    m_replyBody.clear();
    const bool ownLimit = !dynamic_cast<BrvStreamedReply*>(reply);
    if (ownLimit) {
        reply->setReadBufferSize(replyReadBufferSize);
        connect(reply, &QNetworkReply::readyRead, this, [this] {
            if (!m_reply || m_abortReason != AbortReason::none)
                return;
            if (m_replyBody.size() + m_reply->bytesAvailable() > BrvHttp1ReplyParser::maxRecordBodySize)
                return abortReply(AbortReason::replyTooLarge);
            m_replyBody += m_reply->readAll();
        });
    }
    connect(reply, &QNetworkReply::downloadProgress, this, [this, touch, ownLimit](qint64 received, qint64 total) {
        touch();
        if (ownLimit)
            abortIfPastReplyLimit(std::max(received, total));
        const bool cancelled = m_request.cancellation && m_request.cancellation->isCancelled();
        if (m_request.downloadProgress && m_abortReason == AbortReason::none && !m_completed && !cancelled
            && (received != 0 || total != 0))
            m_request.downloadProgress(received, total);
    });
    connect(reply, &QNetworkReply::metaDataChanged, this, [this, touch, ownLimit] {
        touch();
        const QVariant declared = m_reply ? m_reply->header(QNetworkRequest::ContentLengthHeader) : QVariant();
        if (ownLimit && declared.isValid())
            abortIfPastReplyLimit(declared.toLongLong());
    });
    connect(reply, &QNetworkReply::encrypted, this, [this] { onEncrypted(); });
    connect(reply, &QNetworkReply::sslErrors, this, [this](const QList<QSslError>& errors) { m_sslErrors = errors; });
    connect(reply, &QNetworkReply::redirected, this, [this](const QUrl& target) { onRedirected(target); });
    connect(reply, &QNetworkReply::finished, this, [this] { onFinished(); });
    m_idleTimer.start(m_session.requestTimeout());
    m_totalTimer.start(m_session.resourceTimeout());
}

QNetworkReply* BrvTransfer::createReply()
{
    QNetworkRequest request(m_request.url);
    for (auto header = m_request.headers.constBegin(); header != m_request.headers.constEnd(); ++header)
        // A null value would drop the header; an empty one is sent as such.
        request.setRawHeader(header.key().toUtf8(), header.value().isEmpty() ? QByteArray("") : header.value().toUtf8());
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (m_request.url.scheme() == QLatin1String("https"))
        request.setSslConfiguration(m_session.sslConfiguration());

    QNetworkAccessManager& network = m_session.network();
    const QByteArray verb = httpVerb(m_request.method);
    // Qt reads a plain connection without a buffer of its own, and its reader of a chunked body then
    // takes in whatever the peer sends, as fast as it sends it, before handing any of it over: such
    // replies are read by our own reader, which holds them to their limit. (Plain http goes only to
    // this computer, where a connection of its own costs little.)
    if (m_request.url.scheme() == QLatin1String("http") && !m_request.largeReply
        && !proxyApplies(network, m_request.url)) {
        const QByteArray* bytes = std::get_if<QByteArray>(&m_request.body);
        if (bytes || std::holds_alternative<std::monostate>(m_request.body)) {
            BrvStreamedReply::BodySource source;
            if (bytes)   // even an empty one, so that its length is sent
                source = [body = *bytes]() -> std::unique_ptr<QIODevice> {
                    auto device = std::make_unique<QBuffer>();
                    device->setData(body);
                    device->open(QIODevice::ReadOnly);
                    return device;
                };
            return new BrvStreamedReply(request, verb, source ? source() : nullptr, source,
                                        BrvHttp1ReplyParser::maxRecordBodySize, false, this);
        }
    }
    if (const auto* bytes = std::get_if<QByteArray>(&m_request.body))
        return network.sendCustomRequest(request, verb, *bytes);
    if (const auto* multipart = std::get_if<BrvMultipartBody>(&m_request.body)) {
        std::unique_ptr<QHttpMultiPart> form = (*multipart)();
        QNetworkReply* reply = network.sendCustomRequest(request, verb, form.get());
        form.release()->setParent(reply);
        return reply;
    }
    if (const BrvStreamedReply::BodySource source = bodySource()) {
        std::unique_ptr<QIODevice> device = source();
        if (!device || !device->isReadable()) {
            const auto* file = std::get_if<BrvFileBody>(&m_request.body);
            const QString reason = file && device
                ? QStringLiteral("The body file cannot be read: ") + device->errorString()
                : QStringLiteral("The request body cannot be read.");
            fail(BrvHttpClientError(Kind::invalidRequest, std::nullopt, TransportFailure::none, reason));
            return nullptr;
        }
        // Large bodies go by our own writer, in large blocks from one thread, where it can reach the
        // host directly; through a proxy, and for a body without a known size, by Qt's.
        if (!device->isSequential() && !proxyApplies(network, m_request.url))
            return new BrvStreamedReply(request, verb, std::move(device), source, BrvHttp1ReplyParser::maxBodySize,
                                        false, this, nullptr, &m_session.connectionPool());
        QNetworkReply* reply = network.sendCustomRequest(request, verb, device.get());
        device.release()->setParent(reply);   // lives as long as the reply reads it
        return reply;
    }
    // A large reply is read by our own reader into one buffer of its length, where it can reach the
    // host directly.
    if (m_request.largeReply && m_request.method == BrvHttpMethod::get && !proxyApplies(network, m_request.url))
        return new BrvStreamedReply(request, verb, nullptr, {}, BrvHttp1ReplyParser::maxLargeBodySize,
                                    m_request.multipartReply, this,
                                    m_request.replySink ? m_request.replySink() : nullptr, &m_session.connectionPool());
    if (m_request.method == BrvHttpMethod::get)
        return network.get(request);
    if (m_request.method == BrvHttpMethod::head)
        return network.head(request);
    return network.sendCustomRequest(request, verb);
}

BrvStreamedReply::BodySource BrvTransfer::bodySource() const
{
    if (const auto* file = std::get_if<BrvFileBody>(&m_request.body)) {
        return [path = file->path]() -> std::unique_ptr<QIODevice> {
            auto device = std::make_unique<QFile>(path);
            device->open(QIODevice::ReadOnly);   // a failure is told by the device
            return device;
        };
    }
    if (const auto* makeDevice = std::get_if<BrvDeviceBody>(&m_request.body))
        return *makeDevice;
    return {};
}

void BrvTransfer::cancel()
{
    if (m_completed)
        return;
    if (m_reply)
        return abortReply(AbortReason::cancelled);
    fail(BrvHttpClientError(Kind::explicitlyCancelled));   // not sent yet, or waiting to retry
}

void BrvTransfer::abortReply(AbortReason reason)
{
    if (!m_reply || m_abortReason != AbortReason::none)
        return;
    m_abortReason = reason;
    m_reply->abort();   // finishes the reply; onFinished reads the reason
}

void BrvTransfer::onEncrypted()
{
    // Emitted after the standard validation passed and before any request byte is sent.
    if (!m_evaluator || !m_evaluator->pinnedKeys || !m_reply)
        return;
    m_pinnedKeysChecked = true;
    if (pinnedKeysMatch(*m_reply))
        return;
    abortReply(AbortReason::pinnedKeyMismatch);
}

bool BrvTransfer::pinnedKeysMatch(const QNetworkReply& reply) const
{
    try {
        m_evaluator->pinnedKeys->evaluate(reply.sslConfiguration().peerCertificateChain(), m_request.url.host());
        return true;
    } catch (const BrvHttpClientError&) {
        return false;
    }
}

void BrvTransfer::onRedirected(const QUrl& target)
{
    if (!m_reply)
        return;
    // The token must never follow a redirect to another origin.
    if (sameOrigin(m_request.url, target))
        emit m_reply->redirectAllowed();
    else
        abortReply(AbortReason::redirectRefused);
}

void BrvTransfer::abortIfPastReplyLimit(qint64 bytes)
{
    if (bytes > BrvHttp1ReplyParser::maxRecordBodySize)
        abortReply(AbortReason::replyTooLarge);
}

void BrvTransfer::onFinished()
{
    m_idleTimer.stop();
    m_totalTimer.stop();
    QNetworkReply* reply = m_reply;
    if (!reply)
        return;
    m_reply = nullptr;
    reply->deleteLater();

    BrvHttpResponse response{m_request.method, m_request.url, std::nullopt, {}, std::nullopt, std::nullopt, std::nullopt};
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid()) {
        response.statusCode = status.toInt();
        response.headers = reply->rawHeaderPairs();
        auto* streamed = dynamic_cast<BrvStreamedReply*>(reply);
        response.body = !reply->isOpen() ? QByteArray()
            : streamed                   ? streamed->takeBody()
                                         : std::exchange(m_replyBody, {}) + reply->readAll();
        if (streamed && reply->isOpen())
            response.multipartLayout = streamed->multipartLayout();
    }
    // A connection reused without a new handshake was pinned when it was made; check the chain anyway.
    if (m_abortReason == AbortReason::none && !m_pinnedKeysChecked && m_evaluator && m_evaluator->pinnedKeys
        && reply->error() == QNetworkReply::NoError && !pinnedKeysMatch(*reply))
        m_abortReason = AbortReason::pinnedKeyMismatch;
    if (m_abortReason == AbortReason::pinnedKeyMismatch) {
        // The refused connection must not serve another request. Not from within the handshake's
        // signal, where Qt's network thread waits for this one.
        QMetaObject::invokeMethod(&m_session, [session = &m_session] { session->clearConnectionCaches(); },
                                  Qt::QueuedConnection);
    }
    response.error = failureOf(*reply, response.statusCode);
    if (response.error && response.error->kind() == Kind::serverTrustFailed) {
        response.statusCode.reset();   // nothing of a refused server is passed on
        response.headers.clear();
        response.body.reset();
    }
    if (shouldRetry(response)) {
        m_retryTimer.start(m_request.retryPolicy->delay(m_retriesMade));
        ++m_retriesMade;
        return;
    }
    complete(std::move(response));
}

std::optional<BrvHttpClientError> BrvTransfer::failureOf(QNetworkReply& reply, std::optional<int> statusCode) const
{
    switch (m_abortReason) {
    case AbortReason::timedOut:
        return BrvHttpClientError(Kind::sessionTaskFailed, statusCode, TransportFailure::timedOut,
                                  QStringLiteral("The request timed out."));
    case AbortReason::cancelled:
        return BrvHttpClientError(Kind::explicitlyCancelled, statusCode);
    case AbortReason::pinnedKeyMismatch:
        return BrvHttpClientError(Kind::serverTrustFailed, std::nullopt, TransportFailure::none,
                                  QStringLiteral("No public keys were found for host %1.").arg(m_request.url.host()));
    case AbortReason::redirectRefused:
        return BrvHttpClientError(Kind::redirectRefused, statusCode, TransportFailure::none,
                                  QStringLiteral("A redirect to another origin was refused."));
    case AbortReason::replyTooLarge:
        return BrvHttpClientError(Kind::sessionTaskFailed, statusCode, TransportFailure::badServerResponse,
                                  QStringLiteral("The reply is larger than %1 MB.")
                                      .arg(BrvHttp1ReplyParser::maxRecordBodySize / (1024 * 1024)));
    case AbortReason::none:
        break;
    }

    const QNetworkReply::NetworkError code = reply.error();
    if (code == QNetworkReply::NoError || (statusCode && isStatusError(code)))
        return std::nullopt;
    const QString underlying = reply.errorString();
    if (code == QNetworkReply::SslHandshakeFailedError && !m_sslErrors.isEmpty()) {
        QStringList texts;
        for (const QSslError& error : m_sslErrors)
            texts << error.errorString();
        return BrvHttpClientError(Kind::serverTrustFailed, std::nullopt, TransportFailure::none, texts.join(QStringLiteral("; ")));
    }

    const bool offline =
        !NetworkReachability::isLoopbackHost(m_request.url.host()) && !NetworkReachability::hasNetworkConnection();
    TransportFailure failure = TransportFailure::other;
    switch (code) {
    case QNetworkReply::TimeoutError:
        failure = TransportFailure::timedOut;
        break;
    case QNetworkReply::HostNotFoundError:
        failure = offline ? TransportFailure::notConnectedToInternet : TransportFailure::cannotFindHost;
        break;
    case QNetworkReply::ConnectionRefusedError:
        failure = TransportFailure::cannotConnectToHost;
        break;
    case QNetworkReply::RemoteHostClosedError:
        failure = TransportFailure::networkConnectionLost;
        break;
    case QNetworkReply::SslHandshakeFailedError:
        failure = TransportFailure::secureConnectionFailed;
        break;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
        failure = offline ? TransportFailure::notConnectedToInternet : TransportFailure::other;
        break;
    case QNetworkReply::ProtocolUnknownError:
    case QNetworkReply::ProtocolInvalidOperationError:
    case QNetworkReply::ProtocolFailure:
        failure = TransportFailure::badServerResponse;
        break;
    default:
        break;
    }
    return BrvHttpClientError(Kind::sessionTaskFailed, statusCode, failure, underlying);
}

bool BrvTransfer::shouldRetry(const BrvHttpResponse& response) const
{
    const std::optional<BrvRetryPolicy>& policy = m_request.retryPolicy;
    if (!policy || m_retriesMade >= policy->retryLimit || !policy->retryableMethods.contains(m_request.method))
        return false;
    if (m_request.cancellation && m_request.cancellation->isCancelled())
        return false;
    if (!response.error)
        return response.statusCode && policy->retryableStatusCodes.contains(*response.statusCode);
    return response.error->kind() == Kind::sessionTaskFailed
        && policy->retryableTransportFailures.contains(response.error->transportFailure());
}

void BrvTransfer::fail(BrvHttpClientError error)
{
    complete(BrvHttpResponse{m_request.method, m_request.url, std::nullopt, {}, std::nullopt, std::move(error), std::nullopt});
}

void BrvTransfer::complete(BrvHttpResponse response)
{
    if (m_completed)
        return;
    m_completed = true;
    m_idleTimer.stop();
    m_totalTimer.stop();
    m_retryTimer.stop();
    deleteLater();
    // Moved on, so that the caller holds the only reference to the body's buffer.
    QMetaObject::invokeMethod(&m_session, [done = std::move(m_done), response = std::move(response)]() mutable {
        done(std::move(response));
    }, Qt::QueuedConnection);
}

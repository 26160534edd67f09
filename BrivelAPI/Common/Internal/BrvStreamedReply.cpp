/*
 * Carries one request, with its redirects and at most one retry, through a BrvHttp1Exchange on a
 * worker thread, and presents the outcome as a QNetworkReply. send() builds the exchange's request
 * from the stored QNetworkRequest. It takes a pooled connection for the origin or starts a new
 * thread, then wires the exchange's signals back here. The exchange's finished signal reaches
 * onFinished(), which either sends again (stale connection or redirect) or stores the whole body
 * and calls end(). stop() detaches the current exchange; a null m_exchange means none is under
 * way. Reading uses m_body and m_readPosition, both of which onFinished() fills.
 */
#include "BrivelAPI/Common/Internal/BrvStreamedReply.h"

#include <QHash>
#include <QIODevice>
#include <QNetworkAccessManager>
#include <QThread>

#include <algorithm>
#include <cstring>
#include <utility>

BrvStreamedReply::BrvStreamedReply(const QNetworkRequest& request, QByteArray verb,
                                   std::unique_ptr<QIODevice> firstBody, BodySource source, qint64 replyBodyLimit,
                                   bool multipartReply, QObject* parent, std::shared_ptr<BrvReplySink> sink,
                                   BrvConnectionPool* pool)
    : QNetworkReply(parent), m_verb(std::move(verb)), m_source(std::move(source)), m_replyBodyLimit(replyBodyLimit),
      m_multipartReply(multipartReply), m_sink(std::move(sink)), m_pool(pool)
{
    setRequest(request);
    // Any verb other than these four maps to CustomOperation.
    setOperation(m_verb == "GET"    ? QNetworkAccessManager::GetOperation
                 : m_verb == "HEAD" ? QNetworkAccessManager::HeadOperation
                 : m_verb == "POST" ? QNetworkAccessManager::PostOperation
                 : m_verb == "PUT"  ? QNetworkAccessManager::PutOperation
                                    : QNetworkAccessManager::CustomOperation);
    // Unbuffered, so QIODevice reads go straight to readData(), which copies from m_body.
    QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // followRedirect() clears this flag before emitting redirected and checks it afterwards; a
    // slot that emits redirectAllowed sets it.
    connect(this, &QNetworkReply::redirectAllowed, this, [this] { m_redirectAllowed = true; });
    send(request.url(), std::move(firstBody));
}

BrvStreamedReply::~BrvStreamedReply()
{
    stop();
}

void BrvStreamedReply::send(const QUrl& url, std::unique_ptr<QIODevice> body)
{
    setUrl(url);
    // Recorded so that a retry without a source knows whether the request needs a body it cannot
    // reopen.
    m_hasBody = body != nullptr;
    BrvHttp1Exchange::Request exchangeRequest{url, m_verb, {}, std::nullopt, m_replyBodyLimit, m_multipartReply,
                                              m_sink};
    const QNetworkRequest& original = request();
    for (const QByteArray& name : original.rawHeaderList()) {
        const QByteArray value = original.rawHeader(name);
        // A CR or LF would let a header break into extra lines of the request, so the request is
        // refused rather than sent.
        if (name.contains('\r') || name.contains('\n') || value.contains('\r') || value.contains('\n')) {
            // Queued, as every end of a reply is: the caller connects to finished after this returns.
            QMetaObject::invokeMethod(this, [this] {
                end(QNetworkReply::UnknownContentError, QStringLiteral("A request header holds a line break."));
            }, Qt::QueuedConnection);
            return;
        }
        exchangeRequest.headers.append({name, value});
    }
    if (url.scheme() == QLatin1String("https"))
        exchangeRequest.tls = original.sslConfiguration();

    // With no explicit port, 443 is used when TLS is set and 80 otherwise. The origin is the key
    // for both take() and put() in the pool.
    m_origin = BrvConnectionPool::Origin{url.scheme(), url.host(), url.port(exchangeRequest.tls ? 443 : 80),
                                         exchangeRequest.tls};
    std::optional<BrvConnectionPool::Connection> kept;
    // Once a kept connection failed, m_pooling is false, so every later attempt by this reply
    // opens a new connection and thread.
    if (m_pool && m_pooling)
        kept = m_pool->take(m_origin);
    const bool newThread = !kept;
    // A kept connection brings its already running thread, so only a new thread gets the
    // deleteLater connection and is started below.
    m_thread = kept ? kept->thread : new QThread;
    m_exchange = new BrvHttp1Exchange(std::move(exchangeRequest), std::move(body), kept ? kept->socket : nullptr);
    m_exchange->moveToThread(m_thread);
    // When the thread ends, the exchange is deleted on it. stop() relies on this and only quits
    // the thread.
    connect(m_thread, &QThread::finished, m_exchange, &QObject::deleteLater);
    if (newThread) {
        m_thread->setObjectName(QStringLiteral("BrvStreamedReply"));
        connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    }
    connect(m_exchange, &BrvHttp1Exchange::encrypted, this, &BrvStreamedReply::onEncrypted);
    connect(m_exchange, &BrvHttp1Exchange::sslErrors, this, [this](const QList<QSslError>& errors) {
        if (!isFinished())
            emit sslErrors(errors);
    });
    connect(m_exchange, &BrvHttp1Exchange::uploadProgress, this, [this](qint64 sent, qint64 total) {
        if (isFinished())
            return;
        emit uploadProgress(sent, total);   // may abort
        // A slot on uploadProgress may have aborted, which nulls m_exchange through end() and
        // stop(). The acknowledgement is queued to the exchange's thread only while an exchange
        // still exists.
        if (m_exchange)
            QMetaObject::invokeMethod(m_exchange, [exchange = m_exchange, sent] { exchange->acknowledge(sent); },
                                      Qt::QueuedConnection);
    });
    connect(m_exchange, &BrvHttp1Exchange::headReceived, this, &BrvStreamedReply::onHeadReceived);
    connect(m_exchange, &BrvHttp1Exchange::downloadProgress, this, [this](qint64 received) {
        if (isFinished())
            return;
        const QVariant length = header(QNetworkRequest::ContentLengthHeader);
        emit downloadProgress(received, length.isValid() ? length.toLongLong() : -1);   // may abort
        if (m_exchange)
            QMetaObject::invokeMethod(m_exchange, &BrvHttp1Exchange::acknowledgeReceived, Qt::QueuedConnection);
    });
    connect(m_exchange, &BrvHttp1Exchange::finished, this, &BrvStreamedReply::onFinished);
    if (newThread)
        m_thread->start();
    // Queued, so start() runs on the exchange's thread, after every connection above exists.
    QMetaObject::invokeMethod(m_exchange, &BrvHttp1Exchange::start, Qt::QueuedConnection);
}

// The exchange's thread ends and takes the exchange, its socket and its body with it; this never
// waits for it (a read of a block may be under way). A connection to keep goes to the pool with its
// thread, and only the exchange ends.
void BrvStreamedReply::stop(QTcpSocket* keptSocket)
{
    if (!m_exchange) {
        if (keptSocket)
            keptSocket->deleteLater();   // on its own thread, which was told to end
        return;
    }
    m_exchange->disconnect(this);
    // With a pool, the thread keeps running with the socket in the pool, and only the exchange is
    // deleted. Without one, quitting the thread deletes the exchange and, through the connection
    // below, the socket.
    if (keptSocket && m_pool) {
        m_exchange->deleteLater();
        m_pool->put(m_origin, BrvConnectionPool::Connection{m_thread, keptSocket});
    } else {
        if (keptSocket)
            connect(m_thread, &QThread::finished, keptSocket, &QObject::deleteLater);
        m_thread->quit();
    }
    m_exchange = nullptr;
    m_thread = nullptr;
}

void BrvStreamedReply::abort()
{
    if (isFinished())
        return;
    close();
    end(QNetworkReply::OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 BrvStreamedReply::bytesAvailable() const
{
    // Unread bytes of m_body plus whatever QNetworkReply's own buffer reports.
    return m_body.size() - m_readPosition + QNetworkReply::bytesAvailable();
}

QByteArray BrvStreamedReply::takeBody()
{
    QByteArray body = std::exchange(m_body, {});
    // The removal shifts every offset. With 10 bytes read, a part at 40 would now begin at 30, so
    // the layout no longer fits.
    if (m_readPosition > 0) {
        body.remove(0, m_readPosition);
        m_multipartLayout.reset();   // its places are of the whole body
    }
    m_readPosition = 0;
    return body;
}

qint64 BrvStreamedReply::readData(char* data, qint64 maxSize)
{
    const qint64 count = std::min<qint64>(maxSize, m_body.size() - m_readPosition);
    // Nothing to read before finished returns 0, since more may come; after finished, -1 marks the
    // end.
    if (count <= 0)
        return isFinished() ? -1 : 0;
    std::memcpy(data, m_body.constData() + m_readPosition, static_cast<size_t>(count));
    m_readPosition += count;
    return count;
}

void BrvStreamedReply::sslConfigurationImplementation(QSslConfiguration& configuration) const
{
    configuration = m_sslConfiguration;
}

void BrvStreamedReply::onEncrypted(const QSslConfiguration& configuration)
{
    if (isFinished())
        return;
    m_sslConfiguration = configuration;
    emit encrypted();   // may abort
    // The exchange sends no request byte until proceed() arrives. It is skipped when a slot on
    // encrypted aborted the reply.
    if (m_exchange && !isFinished())
        QMetaObject::invokeMethod(m_exchange, &BrvHttp1Exchange::proceed, Qt::QueuedConnection);
}

void BrvStreamedReply::onHeadReceived(int statusCode, const QByteArray& reasonPhrase,
                                      const QList<QPair<QByteArray, QByteArray>>& headers)
{
    if (isFinished())
        return;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, statusCode);
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QString::fromLatin1(reasonPhrase));
    // A field given more than once is one field with its values joined, as Qt's replies give it.
    QList<QPair<QByteArray, QByteArray>> joined;
    QHash<QByteArray, qsizetype> placeOfName;   // lower-case name to its place in joined
    // Names match without case, and the first spelling is kept. For example, "X-A: 1" then "x-a:
    // 2" gives one field "X-A: 1, 2".
    for (const auto& [name, value] : headers) {
        const QByteArray key = name.toLower();
        const auto place = placeOfName.constFind(key);
        if (place == placeOfName.constEnd()) {
            placeOfName.insert(key, joined.size());
            joined.append({name, value});
        } else {
            joined[*place].second += ", " + value;
        }
    }
    for (const auto& [name, value] : joined)
        setRawHeader(name, value);
    emit metaDataChanged();
}

void BrvStreamedReply::onFinished(QNetworkReply::NetworkError error, const QString& errorText,
                                  std::shared_ptr<QByteArray> body,
                                  const std::optional<BrvMultipartScanner::Layout>& multipartLayout,
                                  QTcpSocket* keptSocket, bool staleConnection)
{
    // A reply already finished only releases the exchange; a connection it offers back still
    // reaches the pool through stop().
    if (isFinished()) {
        stop(keptSocket);
        return;
    }
    // Stopped first, because a retry or redirect below calls send(), which puts a new exchange in
    // m_exchange.
    stop(keptSocket);
    // Only a failure on a connection the exchange marks as stale is retried, and only once.
    if (error != QNetworkReply::NoError && staleConnection && sendAgainOnANewConnection())
        return;
    if (error == QNetworkReply::NoError && followRedirect())
        return;
    // Nothing of a reply that could not be read whole is passed on, however far it got.
    if (error != QNetworkReply::NoError) {
        // A reply that failed part-way keeps no status code or reason phrase.
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, QVariant());
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QVariant());
    }
    // The body moves out of the shared buffer, and reading starts again at its beginning.
    m_body = std::move(*body);
    m_readPosition = 0;
    m_multipartLayout = multipartLayout;
    // readyRead comes before finished, and only when there is something to read.
    if (!m_body.isEmpty())
        emit readyRead();
    end(error, errorText);
}

// Once only, with a new body from the source: nothing of the reply had come, so nothing of it is lost.
bool BrvStreamedReply::sendAgainOnANewConnection()
{
    if (m_sentAgain)
        return false;
    m_sentAgain = true;
    // From here on, this reply and any redirect after it use fresh connections.
    m_pooling = false;
    std::unique_ptr<QIODevice> body;
    if (m_source) {
        body = m_source();
        if (!body)
            return false;
    } else if (m_hasBody) {
        return false;
    }
    send(url(), std::move(body));
    return true;
}

bool BrvStreamedReply::followRedirect()
{
    const int status = attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray location = rawHeader("Location");
    // Only these codes with a non-empty Location count as redirects; any other reply ends with its
    // own result.
    if (!QList<int>{301, 302, 303, 307, 308}.contains(status) || location.isEmpty())
        return false;
    // The first 50 redirects are followed; the 51st ends the reply with TooManyRedirectsError.
    if (m_redirects >= maxRedirects) {
        end(QNetworkReply::TooManyRedirectsError, QStringLiteral("Too many redirects."));
        return true;
    }
    const QUrl target = url().resolved(QUrl::fromEncoded(location));
    m_redirectAllowed = false;
    emit redirected(target);   // the transfer allows it, or aborts this reply
    // An abort in a slot counts as handled (true). A redirect neither allowed nor aborted returns
    // false, so onFinished() ends with this 3xx reply.
    if (isFinished() || !m_redirectAllowed)
        return isFinished();
    ++m_redirects;
    // As Qt does: 303, and 301 or 302 after a POST, fetch the target without a body.
    const bool keepsBody = status == 307 || status == 308 || ((status == 301 || status == 302) && m_verb != "POST");
    // For example, a 302 after a POST becomes a GET without a body, while a 307 keeps the verb and
    // reopens the body from m_source. A kept body with no source also turns the verb into GET, but
    // HEAD always stays HEAD.
    std::unique_ptr<QIODevice> body;
    if (keepsBody && m_source) {
        body = m_source();
        if (!body) {
            end(QNetworkReply::UnknownContentError, QStringLiteral("The request body cannot be read."));
            return true;
        }
    } else if (m_verb != "HEAD") {
        m_verb = "GET";
    }
    for (const QByteArray& name : rawHeaderList())
        setRawHeader(name, QByteArray());   // the next reply's fields replace these
    // The new request's head will set these again through onHeadReceived().
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, QVariant());
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, QVariant());
    send(target, std::move(body));
    return true;
}

void BrvStreamedReply::end(QNetworkReply::NetworkError error, const QString& errorText)
{
    // Any exchange is released first. The error is set before finished is emitted, so finished
    // handlers see error().
    stop();
    if (error != QNetworkReply::NoError) {
        setError(error, errorText);
        emit errorOccurred(error);
    }
    setFinished(true);
    emit finished();
}

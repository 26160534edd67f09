#pragma once

#include "BrivelAPI/Common/Internal/BrvConnectionPool.h"
#include "BrivelAPI/Common/Internal/BrvHttp1Exchange.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>

#include <functional>
#include <memory>

class QThread;

// A reply to a request with a large streamed body, or with a large reply, sent by a BrvHttp1Exchange
// on a thread of its own instead of through QNetworkAccessManager, whose HTTP thread asks the body
// for 16 KB at a time, each a round trip between threads, and hands the reply over in pieces that
// are copied again when read. It behaves as Qt's replies do towards BrvTransfer: uploadProgress,
// downloadProgress, encrypted (the peer's chain in sslConfiguration(), no request byte sent until the
// signal returned), sslErrors, redirected (followed only after redirectAllowed), metaDataChanged,
// finished, and the failures as QNetworkReply::NetworkError codes. With a pool, a connection (and its
// thread) that a reply left reusable is kept there, and the next request to the same origin takes it;
// a request that met a kept connection its peer had closed goes once more, on a new connection. Lives
// on the GUI thread.
class BrvStreamedReply final : public QNetworkReply {
public:
    // A body for each attempt, opened for reading with a known size; none when it cannot be opened.
    using BodySource = std::function<std::unique_ptr<QIODevice>()>;

    // Starts at once. firstBody: the body of the first request, already opened from source; none
    // (and no source) for a request without a body. replyBodyLimit: the largest reply body taken.
    // multipartReply: the parts of a multipart reply are found as it arrives (multipartLayout()).
    // sink: may take the body as it arrives (see BrvReplySink); the reply then has no body.
    // pool: where connections are kept between requests (it outlives this reply); none: each request
    // has a connection of its own, closed after it.
    BrvStreamedReply(const QNetworkRequest& request, QByteArray verb, std::unique_ptr<QIODevice> firstBody,
                     BodySource source, qint64 replyBodyLimit = BrvHttp1ReplyParser::maxBodySize,
                     bool multipartReply = false, QObject* parent = nullptr,
                     std::shared_ptr<BrvReplySink> sink = nullptr, BrvConnectionPool* pool = nullptr);
    ~BrvStreamedReply() override;

    void abort() override;
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    // After finished: the reply's body not yet read, without a copy; nothing is left to read after.
    QByteArray takeBody();
    // After finished: where the parts of a multipart body lie, when they were asked for, the reply
    // was read whole and none of it was read before takeBody(); none otherwise.
    const std::optional<BrvMultipartScanner::Layout>& multipartLayout() const { return m_multipartLayout; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    void sslConfigurationImplementation(QSslConfiguration& configuration) const override;

private:
    static constexpr int maxRedirects = 50;   // as Qt's

    void send(const QUrl& url, std::unique_ptr<QIODevice> body);
    // Ends the exchange; its connection goes back to the pool when given, else ends with its thread.
    void stop(QTcpSocket* keptSocket = nullptr);
    bool sendAgainOnANewConnection();   // true when the request went again
    void onEncrypted(const QSslConfiguration& configuration);
    void onHeadReceived(int statusCode, const QByteArray& reasonPhrase,
                        const QList<QPair<QByteArray, QByteArray>>& headers);
    void onFinished(QNetworkReply::NetworkError error, const QString& errorText, std::shared_ptr<QByteArray> body,
                    const std::optional<BrvMultipartScanner::Layout>& multipartLayout, QTcpSocket* keptSocket,
                    bool staleConnection);
    bool followRedirect();   // true when another request went out
    void end(QNetworkReply::NetworkError error, const QString& errorText);

    QByteArray m_verb;
    BodySource m_source;
    qint64 m_replyBodyLimit = BrvHttp1ReplyParser::maxBodySize;
    bool m_multipartReply = false;
    std::shared_ptr<BrvReplySink> m_sink;
    QPointer<BrvConnectionPool> m_pool;
    BrvConnectionPool::Origin m_origin;        // of the request under way
    bool m_sentAgain = false;                  // after a kept connection turned out closed
    bool m_hasBody = false;                    // the request under way has one
    bool m_pooling = true;                     // false once a kept connection failed: new ones only
    QThread* m_thread = nullptr;               // deletes itself once it finished
    BrvHttp1Exchange* m_exchange = nullptr;    // on m_thread; deleted when it finishes
    QSslConfiguration m_sslConfiguration;
    QByteArray m_body;
    std::optional<BrvMultipartScanner::Layout> m_multipartLayout;
    qsizetype m_readPosition = 0;
    int m_redirects = 0;
    bool m_redirectAllowed = false;
};

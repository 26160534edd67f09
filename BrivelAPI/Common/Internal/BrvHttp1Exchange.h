#pragma once

#include "BrivelAPI/Common/BrvReplySink.h"
#include "BrivelAPI/Common/Internal/BrvHttp1ReplyParser.h"
#include "BrivelAPI/Common/Internal/BrvMultipartScanner.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QSslError>
#include <QUrl>

#include <memory>
#include <optional>

class QIODevice;
class QSslSocket;
class QTcpSocket;

// One HTTP/1.1 request and its reply, on the thread it was moved to, over a new connection or one
// kept from an earlier request (on the same thread), which it hands back after a reply that leaves it
// reusable: the head, then the body read from its device in large blocks and written with at
// most two blocks waiting in the socket, then the reply read by BrvHttp1ReplyParser. Over TLS it
// stops after the handshake until proceed(), so that the peer's keys are judged before a byte is sent.
// The body is read at most readAhead past the progress its receiver acknowledged, so that what the
// receiver hears of progress is never far behind what was read (a file changed after a report is
// read changed). Of the reply's bytes it reports one count at a time: the next once the receiver
// acknowledged the last, and the final count before finished, so that a fast reply never floods the
// receiver's thread with reports. A body its sink accepts goes to the sink as it arrives, the bytes
// of each read at once, and is not held. Of a multipart reply, when asked, it finds the parts as the bytes
// arrive (BrvMultipartScanner), while they are in this thread's cache. It reports through its
// signals; after finished it does nothing more.
class BrvHttp1Exchange : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 blockSize = 1024 * 1024;
    static constexpr qint64 readAhead = 2 * blockSize;
    static constexpr qint64 readBufferSize = 256 * 1024;

    struct Request {
        QUrl url;
        QByteArray verb;
        QList<QPair<QByteArray, QByteArray>> headers;   // sent as they are, after Host
        std::optional<QSslConfiguration> tls;           // for https
        qint64 replyBodyLimit = BrvHttp1ReplyParser::maxBodySize;   // the largest reply body taken
        bool multipartReply = false;   // find the parts of a multipart reply
        std::shared_ptr<BrvReplySink> sink;   // may take the body as it arrives (see BrvReplySink)
    };

    // body: open for reading with a known size, or none; it becomes a child of this exchange.
    // keptSocket: a connection to the same origin kept from an earlier request, living on the thread
    // this exchange is moved to and without a parent; this exchange takes it, or closes it when it
    // is no longer open and connects anew.
    BrvHttp1Exchange(Request request, std::unique_ptr<QIODevice> body, QTcpSocket* keptSocket = nullptr);
    ~BrvHttp1Exchange() override;

    void start();
    void proceed();   // after encrypted: send the request
    void acknowledge(qint64 sent);   // the receiver has handled the report of sent body bytes
    void acknowledgeReceived();      // the receiver has handled the last report of received bytes

signals:
    void encrypted(const QSslConfiguration& configuration);
    void sslErrors(const QList<QSslError>& errors);
    void uploadProgress(qint64 sent, qint64 total);
    void headReceived(int statusCode, const QByteArray& reasonPhrase,
                      const QList<QPair<QByteArray, QByteArray>>& headers);
    void downloadProgress(qint64 received);
    // body: the reply's body in a holder, so that the receiver can take the only reference to its
    // buffer whenever this thread lets go of its copy of the holder. multipartLayout: where the parts
    // of a multipart body lie, when they were asked for and the reply was read whole. keptSocket:
    // the connection, still open and without a parent, when it may carry another request; the
    // receiver owns it. staleConnection: the failure was a kept connection that its peer had closed
    // before a byte of the reply came, so the request may be sent again on a new connection.
    void finished(QNetworkReply::NetworkError error, const QString& errorText, std::shared_ptr<QByteArray> body,
                  const std::optional<BrvMultipartScanner::Layout>& multipartLayout, QTcpSocket* keptSocket,
                  bool staleConnection);

private:
    bool adoptKeptSocket();
    void watchSocket();
    QByteArray head() const;
    void sendBody();
    qint64 waitingBytes() const;
    void onBytesWritten(qint64 bytes);
    void onReadyRead();
    void onSocketError();
    void reportReceived();
    qint64 bodyBytesReceived() const;
    bool passToSink();
    void startScanning();
    void finish(QNetworkReply::NetworkError error, const QString& errorText);

    Request m_request;
    QTcpSocket* m_keptSocket = nullptr;   // until start() adopts it
    bool m_reused = false;
    bool m_replyStarted = false;   // a byte of the reply came
    bool m_staleConnection = false;
    QIODevice* m_body = nullptr;   // a child
    qint64 m_bodySize = 0;
    QTcpSocket* m_socket = nullptr;   // a child
    QSslSocket* m_secureSocket = nullptr;   // the same, over TLS
    qint64 m_headSize = 0;
    qint64 m_queued = 0;    // body bytes handed to the socket
    qint64 m_written = 0;   // head and body bytes the socket has written
    qint64 m_reported = 0;   // body bytes last reported sent
    qint64 m_acknowledged = 0;
    qint64 m_receivedReported = -1;   // reply body bytes last reported received
    bool m_receivedReportPending = false;
    BrvHttp1ReplyParser m_parser;
    std::optional<BrvMultipartScanner> m_scanner;   // of a multipart reply, when asked for
    bool m_sinking = false;   // the sink took the body
    qint64 m_sunk = 0;        // body bytes passed to the sink
    bool m_finished = false;
};

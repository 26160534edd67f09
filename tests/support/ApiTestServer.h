#pragma once

#include "tests/support/TestCertificateAuthority.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QPair>
#include <QQueue>
#include <QTcpServer>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;

// One reply the test server gives, with the faults a test may want.
struct ScriptedReply {
    enum class Fault {
        none,
        closeWithoutReply,   // reads the request, then drops the connection
        closeAfterHeaders,   // sends the head with the full Content-Length and part of the body, then drops
        stall,               // reads the request and never answers
        trickle,             // sends the body one byte per trickleInterval
        closeMidRequest,     // drops the connection once part of the request's body has arrived
        stopReadingMidRequest,   // reads nothing more once part of the request's body has arrived
        holdUntilReleased,   // reads the request and answers only when releaseHeldReplies() is called
    };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;   // Content-Length is added
    QByteArray body;
    std::chrono::milliseconds delay{0};             // before anything is sent
    Fault fault = Fault::none;
    std::chrono::milliseconds trickleInterval{50};
    QByteArray raw;                                 // when set, sent as it is instead, then the connection is closed

    static ScriptedReply json(int status, QByteArray body);
    static ScriptedReply typed(int status, const QByteArray& contentType, QByteArray body);
    static ScriptedReply dicomJson(int status, QByteArray body);   // application/dicom+json
    static ScriptedReply redirect(int status, const QByteArray& location);
};

// One request as the server read it off the wire.
struct RecordedRequest {
    QByteArray method;
    QByteArray target;    // the request target exactly as sent: path and query, still percent-encoded
    QByteArray version;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray raw;       // head and body as received

    std::optional<QByteArray> header(const QByteArray& name) const;   // name compared without case
    QList<QByteArray> headerNames() const;                             // in lower case
};

// A loopback HTTP or HTTPS server for the cloud client's tests: it records every request with its
// raw bytes and answers from a script, in order; with nothing scripted it answers the default reply
// (a 200 with {}). HTTPS uses a certificate of a test authority. Binds 127.0.0.1 on a port the OS gives.
class ApiTestServer : public QTcpServer {
    Q_OBJECT
public:
    ApiTestServer();                                                    // plain http
    explicit ApiTestServer(TestCertificateAuthority::Identity identity);  // https
    ~ApiTestServer() override;

    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const;   // by the loopback address
    QUrl urlByName(const QString& pathAndQuery = QStringLiteral("/")) const;   // by "localhost"

    void enqueue(ScriptedReply reply);
    void setDefaultReply(ScriptedReply reply) { m_defaultReply = std::move(reply); }
    // Answers each request by the handler instead of the script.
    void setHandler(std::function<ScriptedReply(const RecordedRequest&)> handler) { m_handler = std::move(handler); }
    // Hands every connection whose first request asks for a WebSocket upgrade to the handler, with
    // that request recorded but still unread on the socket; the handler owns the socket from then on.
    void setUpgradeHandler(std::function<void(QTcpSocket*)> handler) { m_upgradeHandler = std::move(handler); }

    // Sends the replies held back so far, in the order their requests came.
    void releaseHeldReplies();

    QList<RecordedRequest> requests() const { return m_requests; }
    // The targets of the REST requests from the first'th on, in order (push-channel upgrades left out).
    QList<QByteArray> restTargets(qsizetype first = 0) const
    {
        QList<QByteArray> made;
        for (const RecordedRequest& request : m_requests.mid(first)) {
            if (!request.header("Upgrade"))
                made << request.target;
        }
        return made;
    }
    int connectionCount() const { return m_connectionCount; }
    // Waits (on the event loop) until count requests have arrived in all.
    bool waitForRequests(int count, std::chrono::milliseconds timeout = std::chrono::seconds(10));

signals:
    void requestReceived();

protected:
    void incomingConnection(qintptr descriptor) override;

private:
    void readRequests(QTcpSocket* socket);
    bool handOverUpgrade(QTcpSocket* socket);   // true when the socket was handed over or more is awaited
    void answer(QTcpSocket* socket, const RecordedRequest& request);
    void send(QTcpSocket* socket, const ScriptedReply& reply);

    std::optional<TestCertificateAuthority::Identity> m_identity;
    QQueue<ScriptedReply> m_script;
    ScriptedReply m_defaultReply = ScriptedReply::json(200, "{}");
    std::function<ScriptedReply(const RecordedRequest&)> m_handler;
    std::function<void(QTcpSocket*)> m_upgradeHandler;
    QList<RecordedRequest> m_requests;
    QHash<QTcpSocket*, QByteArray> m_buffers;
    QList<QPair<QPointer<QTcpSocket>, ScriptedReply>> m_heldReplies;
    int m_connectionCount = 0;
};

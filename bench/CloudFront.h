#pragma once

#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>
#include <utility>

// The cloud's front as the gateway meets it: a loopback relay to the service behind it (Orthanc).
// While the service is out, the front reads each request whole and answers it 503, as a front whose
// service cannot be reached does, and counts those requests. Going out cuts the connections under
// way; coming back closes the ones opened while out, so every request after it reaches the service.
// Lives on the GUI thread.
class CloudFront final : public QTcpServer {
public:
    explicit CloudFront(quint16 servicePort) : m_servicePort(servicePort)
    {
        if (!listen(QHostAddress::LocalHost, 0))
            qFatal("No loopback port for the cloud's front: %s", qPrintable(errorString()));
    }

    void setServiceOut(bool out)
    {
        m_out = out;
        for (const QPointer<QTcpSocket>& socket : std::exchange(m_open, {})) {
            if (socket)
                socket->abort();
        }
    }
    qint64 refusedRequests() const { return m_refused; }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        auto* client = new QTcpSocket(this);
        client->setSocketDescriptor(descriptor);
        m_open.removeIf([](const QPointer<QTcpSocket>& socket) { return socket.isNull(); });
        m_open << client;
        if (m_out)
            answerUnavailable(client);
        else
            relay(client);
    }

private:
    void relay(QTcpSocket* client)
    {
        auto* service = new QTcpSocket(this);
        m_open << service;
        service->connectToHost(QHostAddress::LocalHost, m_servicePort);   // written to while connecting: buffered
        // One side's end ends the other once what it still has to write went out: a reply the
        // service sends just before it closes reaches the client whole.
        const auto endBoth = [client = QPointer(client), service = QPointer(service)] {
            for (QTcpSocket* socket : {client.data(), service.data()}) {
                if (socket && socket->state() != QAbstractSocket::UnconnectedState)
                    socket->disconnectFromHost();
                if (socket && socket->state() == QAbstractSocket::UnconnectedState)
                    socket->deleteLater();
            }
        };
        connect(client, &QTcpSocket::readyRead, service, [client = QPointer(client), service] {
            if (client)
                service->write(client->readAll());
        });
        connect(service, &QTcpSocket::readyRead, client, [client, service = QPointer(service)] {
            if (service)
                client->write(service->readAll());
        });
        for (QTcpSocket* socket : {client, service}) {
            connect(socket, &QTcpSocket::disconnected, this, endBoth);
            connect(socket, &QTcpSocket::errorOccurred, this, endBoth);
        }
    }

    // Each request read whole (head and Content-Length bytes), then answered 503.
    void answerUnavailable(QTcpSocket* client)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(client, &QTcpSocket::readyRead, this, [this, client, buffer] {
            *buffer += client->readAll();
            while (true) {
                const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                if (headEnd < 0)
                    return;
                qsizetype length = 0;
                for (const QByteArray& line : buffer->left(headEnd).split('\n')) {
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                }
                if (buffer->size() < headEnd + 4 + length)
                    return;
                buffer->remove(0, headEnd + 4 + length);
                ++m_refused;
                client->write("HTTP/1.1 503 Service Unavailable\r\nContent-Length: 0\r\n\r\n");
            }
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    quint16 m_servicePort;
    bool m_out = false;
    qint64 m_refused = 0;
    QList<QPointer<QTcpSocket>> m_open;
};

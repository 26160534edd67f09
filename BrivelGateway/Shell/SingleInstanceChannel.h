#pragma once

#include "BrivelGateway/Shell/SingleInstanceAddress.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>

class NotificationCenter;
class QLocalServer;

// How a second start reaches the running instance: the running one listens on a local socket that only
// the user reaches (SingleInstanceAddress), and answers the one request it knows, to show its
// dashboard, by posting "BrivelGateway.openDashboard" (so the setup rule still decides). Both ends talk
// only to a process of the same user; anything else a peer sends is ignored. Lives on the GUI thread.
class SingleInstanceChannel : public QObject {
    Q_OBJECT
public:
    // What a second start sends, and what the running instance answers once it took it.
    inline static const QByteArray showDashboardRequest = QByteArrayLiteral("show-dashboard\n");
    inline static const QByteArray acceptedReply = QByteArrayLiteral("ok\n");

    // Uses NotificationCenter::shared() when none is given.
    explicit SingleInstanceChannel(QObject* parent = nullptr);
    explicit SingleInstanceChannel(NotificationCenter& notifications, QObject* parent = nullptr);
    ~SingleInstanceChannel() override;

    // Starts listening at the address. Only the holder of the single-instance lock calls this: a socket
    // file already there is a dead instance's, and is taken over. False when the socket cannot be made;
    // errorString() then says why.
    [[nodiscard]] bool listen(const SingleInstanceAddress& address = SingleInstanceAddress::standard());
    QString errorString() const;

    // Asks the instance listening at the address to show its dashboard; true once it took the request.
    // Blocks for at most the timeout: a second start does this before it has an event loop.
    [[nodiscard]] static bool askToShowDashboard(const SingleInstanceAddress& address = SingleInstanceAddress::standard(),
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(3));

private:
    void takeConnections();

    NotificationCenter& m_notifications;
    QLocalServer* m_server;   // a child
};

#pragma once

#include <QProcess>
#include <QTcpServer>

#include <unistd.h>

// DCMTK's storescp serving the one association a sender opens on a loopback port the system picked.
// storescp cannot listen on a port of the system's choosing and tell it, so the connection is accepted
// here and handed to it as its standard input, as inetd does. Start the sender on port(), then serve().
class InetdStorescp {
public:
    InetdStorescp()
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0))
            qFatal("No loopback port for storescp: %s", qPrintable(m_server.errorString()));
    }
    ~InetdStorescp()
    {
        m_process.terminate();
        m_process.waitForFinished(10000);
    }
    InetdStorescp(const InetdStorescp&) = delete;
    InetdStorescp& operator=(const InetdStorescp&) = delete;

    quint16 port() const { return m_server.serverPort(); }

    // Waits for the sender's connection and runs storescp with these options on it.
    void serve(const QStringList& options, const QProcessEnvironment& environment)
    {
        if (!m_server.waitForNewConnection(20000) || m_server.connection < 0)
            qFatal("No sender connected to storescp's port");
        m_server.close();
        const int connection = m_server.connection;
        m_process.setProcessEnvironment(environment);
        m_process.setChildProcessModifier([connection] { ::dup2(connection, STDIN_FILENO); });
        m_process.start(QStringLiteral("storescp"), QStringList{QStringLiteral("--inetd")} + options);
        const bool started = m_process.waitForStarted(20000);
        ::close(connection);   // storescp has its own copy; none of its bytes are read here
        if (!started)
            qFatal("storescp did not start");
    }

private:
    // Keeps the accepted connection as a plain descriptor: a socket object would read from it.
    class Server final : public QTcpServer {
    public:
        int connection = -1;

    protected:
        void incomingConnection(qintptr descriptor) override
        {
            if (connection >= 0)
                ::close(static_cast<int>(descriptor));
            else
                connection = static_cast<int>(descriptor);
        }
    };

    Server m_server;
    QProcess m_process;
};

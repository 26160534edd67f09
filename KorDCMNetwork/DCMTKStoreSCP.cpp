#include "KorDCMNetwork/DCMTKStoreSCP.h"

#include "KorDCMCore/DicomToolkitLog.h"
#include "KorDCMCore/Internal/DcmtkTransferSyntax.h"
#include "KorDCMNetwork/Internal/IncomingFolder.h"
#include "KorDCMNetwork/Internal/IncomingTransferSyntaxes.h"
#include "KorDCMNetwork/Internal/ListenerConnections.h"
#include "KorDCMNetwork/Internal/ListenerContext.h"
#include "KorDCMNetwork/Internal/StoreAssociation.h"
#include "KorUtils/Files/SystemErrorText.h"
#include "KorUtils/Log.h"

#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/diutil.h"
#include "dcmtk/dcmnet/dul.h"
#include "dcmtk/dcmnet/dulstruc.h"
#include "dcmtk/dcmnet/scpcfg.h"

#include <QStandardPaths>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <list>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// How long a thread waiting for a connection sleeps before it looks at the stop flag again.
constexpr int acceptPollSeconds = 1;
// Associations served at once; more are refused for the moment (the peer retries).
constexpr std::size_t maxAssociations = 32;
// Connections taken on at once: the associations served, and as many again whose request is still
// arriving or being refused. Further connections wait in the system's queue until one of them ends.
constexpr std::size_t maxConnections = 2 * maxAssociations;
// Fewer, larger reads per received file.
constexpr Uint32 maxReceivePduLength = ASC_MAXIMUMPDUSIZE;
// How long an association request may take to arrive when no timeout is set.
constexpr Uint32 defaultRequestTimeoutSeconds = 30;
// Connections the system queues for the listener, as DCMTK's own listener does.
constexpr int listenBacklog = 50;
constexpr int aeTitleMaxLength = 16;

// Set on a thread once it has accepted a connection: from then on it serves that connection only.
thread_local bool acceptedOnThisThread = false;

std::vector<const char*> transferSyntaxUids(const QList<TransferSyntax>& syntaxes)
{
    std::vector<const char*> uids;
    for (const TransferSyntax& syntax : syntaxes)
        uids.push_back(DcmXfer(toDcmtkTransferSyntax(syntax)).getXferID());
    return uids;
}

bool isValidAETitle(const QString& title)
{
    if (title.isEmpty() || title.size() > aeTitleMaxLength)
        return false;
    for (const QChar character : title) {
        if (character.unicode() < 0x20 || character.unicode() > 0x7e || character == QLatin1Char('\\'))
            return false;
    }
    return true;
}

// A listening TCP socket on the address and port, and the port it got; -1 with the reason when
// there is none. DCMTK's own network set-up binds every interface, and never says which port the
// system picked for port 0.
int openListeningSocket(in_addr address, quint16 port, quint16& boundPort, QString& error)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        error = QStringLiteral("Port %1 cannot be opened: %2").arg(port).arg(systemErrorText());
        return -1;
    }
    const int reuse = 1;
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    local.sin_addr = address;
    socklen_t length = sizeof(local);
    if (::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse)) != 0
        || ::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof(local)) != 0
        || ::listen(socket, listenBacklog) != 0
        || ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &length) != 0) {
        error = QStringLiteral("Port %1 cannot be opened: %2").arg(port).arg(systemErrorText());
        ::close(socket);
        return -1;
    }
    boundPort = ntohs(local.sin_port);
    return socket;
}

// DCMTK's network for one thread that waits for the next connection: it accepts on the listener's
// socket, through the listener's transport, and reads association requests with the timeout. The
// socket stays the listener's (see closeAcceptingNetwork). None, with the reason, when it cannot be made.
T_ASC_Network* openAcceptingNetwork(int listenSocket, quint16 port, int requestTimeoutSeconds,
                                    DcmTransportLayer& transport, QString& error)
{
    // A network without a socket of its own, made to accept on ours.
    T_ASC_Network* network = nullptr;
    OFCondition result = ASC_initializeNetwork(NET_REQUESTOR, 0, requestTimeoutSeconds, &network);
    if (result.good()) {
        auto* key = static_cast<PRIVATE_NETWORKKEY*>(network->network);
        key->applicationFunction |= DICOM_APPLICATION_ACCEPTOR;
        key->networkSpecific.TCP.port = port;
        key->networkSpecific.TCP.listenSocket = listenSocket;
        network->role = NET_ACCEPTOR;
        network->acceptorPort = port;
        result = ASC_setTransportLayer(network, &transport, 0);
    }
    if (result.good())
        return network;
    error = QStringLiteral("Port %1 cannot be set up: %2").arg(port).arg(QString::fromUtf8(result.text()));
    if (network) {
        static_cast<PRIVATE_NETWORKKEY*>(network->network)->networkSpecific.TCP.listenSocket = -1;
        ASC_dropNetwork(&network);
    }
    return nullptr;
}

// Drops the network without closing the listener's socket, which other threads wait on.
void closeAcceptingNetwork(T_ASC_Network*& network)
{
    if (!network)
        return;
    static_cast<PRIVATE_NETWORKKEY*>(network->network)->networkSpecific.TCP.listenSocket = -1;
    ASC_dropNetwork(&network);
    network = nullptr;
}

} // namespace

struct DCMTKStoreSCP::Impl {
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished;
    };

    // Guards the start and stop state against calls from different threads.
    mutable std::mutex mutex;
    TransferSyntax preferredSyntax = TransferSyntax::EXS_LittleEndianExplicit;
    bool startCalled = false;
    bool stopCalled = false;
    QString lastError;
    QString incomingPath;
    in_addr bindAddress{htonl(INADDR_ANY)};
    std::atomic<quint16> boundPort = 0;
    std::atomic<bool> listening = false;
    int listenSocket = -1;   // open from a successful start until stop() has ended every thread
    int requestTimeoutSeconds = 0;

    std::shared_ptr<ListenerConnections> connections;
    std::shared_ptr<ListenerContext> context;
    DcmSharedSCPConfig config;

    // Every connection has a thread of its own: it waits for the connection, reads its association
    // request and serves it. One thread at a time waits; the moment it accepts a connection it hands
    // the waiting on to a new thread, so no peer, however slow, keeps the next one waiting.
    std::mutex threadsMutex;
    std::list<Worker> workers;              // finished ones are joined when the next one starts
    std::size_t connectionThreads = 0;      // those not finished
    bool threadWaiting = false;

    qint32 fail(StartResult result, const QString& error)
    {
        lastError = error;
        Log::error(error);
        return result;
    }

    void configure(const QString& aeTitle, qint32 timeout);
    [[nodiscard]] bool openListenPort(quint16 port, qint32 timeout, QString& error);
    // With threadsMutex held: a new thread waits for the next connection, unless one already does,
    // the listener stops, or it has all the threads it may have (then the next one to end waits).
    [[nodiscard]] bool startWaiting(QString& error);
    void onAccepted();
    void takeConnection(T_ASC_Network* network, const std::shared_ptr<std::atomic<bool>>& finished);
    void serve(T_ASC_Association* association);
    void endConnectionThread(const std::shared_ptr<std::atomic<bool>>& finished);
    void joinAllThreads();
};

void DCMTKStoreSCP::Impl::configure(const QString& aeTitle, qint32 timeout)
{
    DcmSCPConfig& settings = *config;
    settings.setAETitle(aeTitle.toLatin1().constData());
    settings.setMaxReceivePDULength(maxReceivePduLength);
    settings.setHostLookupEnabled(OFFalse);
    // Reads block; the connection's receive timeout ends a silent association, without a poll
    // before every read.
    settings.setACSETimeout(timeout > 0 ? static_cast<Uint32>(timeout) : defaultRequestTimeoutSeconds);
    settings.setDIMSEBlockingMode(DIMSE_BLOCKING);
    requestTimeoutSeconds = static_cast<int>(settings.getACSETimeout());
}

bool DCMTKStoreSCP::Impl::openListenPort(quint16 port, qint32 timeout, QString& error)
{
    // Peers are known by address; a reverse lookup per association only adds delay.
    dcmDisableGethostbyaddr.set(OFTrue);
    // DCMTK's own lines for every association and file would flood the console; its warnings stay,
    // within limits.
    DicomToolkitLog::setUp();
    quint16 opened = 0;
    listenSocket = openListeningSocket(bindAddress, port, opened, error);
    if (listenSocket < 0)
        return false;
    boundPort = opened;
    connections = std::make_shared<ListenerConnections>(timeout, [this] { onAccepted(); });
    return true;
}

bool DCMTKStoreSCP::Impl::startWaiting(QString& error)
{
    for (auto worker = workers.begin(); worker != workers.end();) {
        if (*worker->finished) {
            worker->thread.join();
            worker = workers.erase(worker);
        } else {
            ++worker;
        }
    }
    if (threadWaiting || context->stopping || connectionThreads >= maxConnections)
        return true;
    T_ASC_Network* network = openAcceptingNetwork(listenSocket, boundPort, requestTimeoutSeconds, *connections, error);
    if (!network)
        return false;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    try {
        workers.push_back({std::thread([this, network, finished] { takeConnection(network, finished); }), finished});
    } catch (const std::system_error& threadError) {
        T_ASC_Network* unused = network;
        closeAcceptingNetwork(unused);
        error = QStringLiteral("No thread for the listener: %1").arg(QString::fromUtf8(threadError.what()));
        return false;
    }
    threadWaiting = true;
    ++connectionThreads;
    return true;
}

void DCMTKStoreSCP::Impl::onAccepted()
{
    acceptedOnThisThread = true;
    const std::lock_guard lock(threadsMutex);
    threadWaiting = false;
    QString error;
    if (!startWaiting(error))
        Log::error(error);
}

void DCMTKStoreSCP::Impl::takeConnection(T_ASC_Network* network, const std::shared_ptr<std::atomic<bool>>& finished)
{
    IncomingFolder::makeNewFilesPrivateOnThisThread();
    T_ASC_Association* association = nullptr;
    OFCondition received = DUL_NOASSOCIATIONREQUEST;
    while (!acceptedOnThisThread && !context->stopping) {
        if (association)
            ASC_destroyAssociation(&association);
        received = ASC_receiveAssociation(network, &association, maxReceivePduLength, nullptr, nullptr, OFFalse,
                                          DUL_NOBLOCK, acceptPollSeconds);
        if (received.bad() && received != DUL_NOASSOCIATIONREQUEST && !context->stopping)
            Log::d(QStringLiteral("No association request received: %1").arg(QString::fromUtf8(received.text())));
    }
    closeAcceptingNetwork(network);
    if (acceptedOnThisThread && received.good()) {
        serve(association);
    } else if (association) {
        // A connection that never sent a proper request, one DCMTK refused itself, or a quiet poll:
        // closed at once, without waiting for the peer.
        ASC_dropAssociation(association);
        ASC_destroyAssociation(&association);
    }
    endConnectionThread(finished);
}

void DCMTKStoreSCP::Impl::serve(T_ASC_Association* association)
{
    StoreAssociation served(context);
    served.setSharedConfig(config);
    served.serve(association);
}

void DCMTKStoreSCP::Impl::endConnectionThread(const std::shared_ptr<std::atomic<bool>>& finished)
{
    const std::lock_guard lock(threadsMutex);
    --connectionThreads;
    if (!acceptedOnThisThread)
        threadWaiting = false;   // it waited until the stop
    // A listener that had all its threads has none waiting: this one's end lets the next begin.
    QString error;
    if (!startWaiting(error))
        Log::error(error);
    *finished = true;
}

void DCMTKStoreSCP::Impl::joinAllThreads()
{
    std::list<Worker> ending;
    {
        const std::lock_guard lock(threadsMutex);
        ending.swap(workers);
    }
    for (Worker& worker : ending)
        worker.thread.join();
}

DCMTKStoreSCP::DCMTKStoreSCP() : m_impl(std::make_unique<Impl>()) {}

DCMTKStoreSCP::~DCMTKStoreSCP()
{
    stop();
}

void DCMTKStoreSCP::setPreferredTransferSyntax(TransferSyntax syntax)
{
    const std::lock_guard lock(m_impl->mutex);
    m_impl->preferredSyntax = syntax;
}

qint32 DCMTKStoreSCP::startListening(const Options& options, Callbacks callbacks)
{
    Impl& impl = *m_impl;
    const std::lock_guard lock(impl.mutex);
    if (impl.stopCalled)
        return impl.fail(stopRequested, QStringLiteral("The listener was stopped before it started."));
    if (impl.startCalled)
        return impl.fail(alreadyStarted, QStringLiteral("The listener was started before."));
    impl.startCalled = true;

    if (options.secureConnection)
        return impl.fail(invalidArguments, QStringLiteral("Secure (TLS) connections are not offered by the listener."));
    if (options.port < 0 || options.port > 65535)
        return impl.fail(invalidArguments, QStringLiteral("Port %1 is not a TCP port.").arg(options.port));
    if (!options.bindAddress.isEmpty()
        && ::inet_pton(AF_INET, options.bindAddress.toLatin1().constData(), &impl.bindAddress) != 1)
        return impl.fail(invalidArguments, QStringLiteral("\"%1\" is not an IPv4 address.").arg(options.bindAddress));
    const QString ownTitle = options.aeTitle.trimmed();
    if (!isValidAETitle(ownTitle))
        return impl.fail(invalidArguments, QStringLiteral("\"%1\" is not a valid AE title.").arg(options.aeTitle));

    QString error;
    std::optional<IncomingFolder> folder = IncomingFolder::open(options.incomingPath.value_or(defaultIncomingPath()), error,
                                                                 options.fileSystem);
    if (!folder)
        return impl.fail(incomingFolderUnavailable, error);
    impl.configure(ownTitle, options.timeout);
    // On the caller's thread: a port in use is known when this call returns.
    if (!impl.openListenPort(static_cast<quint16>(options.port), options.timeout, error))
        return impl.fail(portUnavailable, error);

    impl.incomingPath = folder->path();
    impl.context = std::make_shared<ListenerContext>(
        ownTitle, transferSyntaxUids(incomingTransferSyntaxes(impl.preferredSyntax)),
        transferSyntaxUids(verificationTransferSyntaxes()), std::move(callbacks), std::move(*folder), maxAssociations);
    bool waiting = false;
    {
        const std::lock_guard threadsLock(impl.threadsMutex);
        waiting = impl.startWaiting(error);
    }
    if (!waiting) {
        ::close(impl.listenSocket);
        impl.listenSocket = -1;
        impl.boundPort = 0;
        return impl.fail(portUnavailable, error);
    }
    impl.lastError.clear();
    impl.listening = true;
    return StartResult::started;
}

void DCMTKStoreSCP::stop()
{
    Impl& impl = *m_impl;
    const std::lock_guard lock(impl.mutex);
    impl.stopCalled = true;
    if (impl.listenSocket < 0)
        return;
    impl.listening = false;
    {
        const std::lock_guard threadsLock(impl.threadsMutex);
        impl.context->stopping = true;   // no thread starts after this
    }
    impl.connections->closeAll();
    // The waiting thread wakes at once, and the port takes no more connections.
    ::shutdown(impl.listenSocket, SHUT_RDWR);
    impl.joinAllThreads();
    ::close(impl.listenSocket);
    impl.listenSocket = -1;
}

bool DCMTKStoreSCP::isListening() const
{
    return m_impl->listening;
}

quint16 DCMTKStoreSCP::boundPort() const
{
    return m_impl->boundPort;
}

QString DCMTKStoreSCP::lastError() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->lastError;
}

QString DCMTKStoreSCP::incomingPath() const
{
    const std::lock_guard lock(m_impl->mutex);
    return m_impl->incomingPath;
}

QString DCMTKStoreSCP::defaultIncomingPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/Import");
}

QStringList DCMTKStoreSCP::receivedFiles(const QString& incomingPath)
{
    return IncomingFolder::receivedFiles(incomingPath);
}

QStringList DCMTKStoreSCP::partialFiles(const QString& incomingPath)
{
    return IncomingFolder::partFiles(incomingPath);
}

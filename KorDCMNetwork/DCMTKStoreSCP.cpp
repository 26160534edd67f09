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

// How long the accept loop waits for a connection before it looks at the stop flag again.
constexpr int acceptPollSeconds = 1;
// Associations served at once; more are refused for the moment (the peer retries).
constexpr std::size_t maxAssociations = 32;
// Fewer, larger reads per received file.
constexpr Uint32 maxReceivePduLength = ASC_MAXIMUMPDUSIZE;
// How long an association request may take to arrive when no timeout is set.
constexpr Uint32 defaultRequestTimeoutSeconds = 30;
// Connections the system queues for the accept loop, as DCMTK's own listener does.
constexpr int listenBacklog = 50;
constexpr int aeTitleMaxLength = 16;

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

// A connection to our own port: the accept loop wakes up now instead of at its next poll.
void wakeAcceptLoop(in_addr address, quint16 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr = address.s_addr == htonl(INADDR_ANY) ? in_addr{htonl(INADDR_LOOPBACK)} : address;
    (void)::connect(socket, reinterpret_cast<const sockaddr*>(&target), sizeof(target));
    ::close(socket);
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

void dropAssociation(T_ASC_Association*& association)
{
    if (association) {
        ASC_dropSCPAssociation(association);
        ASC_destroyAssociation(&association);
    }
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

    // Owned by the accept thread while it runs.
    T_ASC_Network* network = nullptr;
    std::shared_ptr<ListenerConnections> connections;
    std::shared_ptr<ListenerContext> context;
    DcmSharedSCPConfig config;
    std::list<Worker> workers;
    std::thread acceptThread;

    qint32 fail(StartResult result, const QString& error)
    {
        lastError = error;
        Log::error(error);
        return result;
    }

    void configure(const QString& aeTitle, qint32 timeout);
    [[nodiscard]] bool openListenPort(quint16 port, qint32 timeout, QString& error);
    void acceptAssociations();
    void serveOnWorker(T_ASC_Association* association);
    void reapFinishedWorkers();
};

void DCMTKStoreSCP::Impl::configure(const QString& aeTitle, qint32 timeout)
{
    DcmSCPConfig& settings = *config;
    settings.setAETitle(aeTitle.toLatin1().constData());
    settings.setMaxReceivePDULength(maxReceivePduLength);
    settings.setHostLookupEnabled(OFFalse);
    settings.setConnectionBlockingMode(DUL_NOBLOCK);
    settings.setConnectionTimeout(acceptPollSeconds);
    // Reads block; the connection's receive timeout ends a silent association, without a poll
    // before every read.
    settings.setACSETimeout(timeout > 0 ? static_cast<Uint32>(timeout) : defaultRequestTimeoutSeconds);
    settings.setDIMSEBlockingMode(DIMSE_BLOCKING);
}

bool DCMTKStoreSCP::Impl::openListenPort(quint16 port, qint32 timeout, QString& error)
{
    // Peers are known by address; a reverse lookup per association only adds delay.
    dcmDisableGethostbyaddr.set(OFTrue);
    // DCMTK's own lines for every association and file would flood the console; its warnings stay,
    // within limits.
    DicomToolkitLog::setUp();
    quint16 opened = 0;
    const int socket = openListeningSocket(bindAddress, port, opened, error);
    if (socket < 0)
        return false;
    // A network without a socket of its own, which then accepts on ours and closes it when dropped.
    const OFCondition initialized =
        ASC_initializeNetwork(NET_REQUESTOR, 0, static_cast<int>(config->getACSETimeout()), &network);
    if (initialized.bad()) {
        ::close(socket);
        network = nullptr;
        error = QStringLiteral("Port %1 cannot be set up: %2").arg(opened).arg(QString::fromUtf8(initialized.text()));
        return false;
    }
    auto* key = static_cast<PRIVATE_NETWORKKEY*>(network->network);
    key->applicationFunction |= DICOM_APPLICATION_ACCEPTOR;
    key->networkSpecific.TCP.port = opened;
    key->networkSpecific.TCP.listenSocket = socket;
    network->role = NET_ACCEPTOR;
    network->acceptorPort = opened;

    connections = std::make_shared<ListenerConnections>(timeout);
    const OFCondition layered = ASC_setTransportLayer(network, connections.get(), 0);
    if (layered.bad()) {
        ASC_dropNetwork(&network);
        network = nullptr;
        error = QStringLiteral("Port %1 cannot be set up: %2").arg(opened).arg(QString::fromUtf8(layered.text()));
        return false;
    }
    boundPort = opened;
    return true;
}

void DCMTKStoreSCP::Impl::acceptAssociations()
{
    while (!context->stopping) {
        T_ASC_Association* association = nullptr;
        const OFCondition received = ASC_receiveAssociation(network, &association, maxReceivePduLength, nullptr, nullptr,
                                                            OFFalse, DUL_NOBLOCK, acceptPollSeconds);
        reapFinishedWorkers();
        if (received.bad() || context->stopping) {
            // A quiet poll, a connection that never sent a proper request, or the wake-up of a stop.
            if (received.bad() && received != DUL_NOASSOCIATIONREQUEST && !context->stopping)
                Log::d(QStringLiteral("No association request received: %1").arg(QString::fromUtf8(received.text())));
            dropAssociation(association);
            continue;
        }
        serveOnWorker(association);
    }
    ASC_dropNetwork(&network);
    network = nullptr;
}

void DCMTKStoreSCP::Impl::serveOnWorker(T_ASC_Association* association)
{
    if (workers.size() < maxAssociations) {
        auto finished = std::make_shared<std::atomic<bool>>(false);
        try {
            std::thread thread([context = context, config = config, association, finished] {
                IncomingFolder::makeNewFilesPrivateOnThisThread();
                {
                    StoreAssociation served(context);
                    served.setSharedConfig(config);
                    served.serve(association);
                } // the association and its connection close here
                *finished = true;
            });
            workers.push_back({std::move(thread), finished});
            return;
        } catch (const std::system_error& error) {
            Log::error(QStringLiteral("No thread for an association: %1").arg(QString::fromUtf8(error.what())));
        }
    }
    // Too many at once: refused here, reported like any refusal.
    StoreAssociation refused(context);
    refused.setSharedConfig(config);
    refused.refuseAsBusy(association);
}

void DCMTKStoreSCP::Impl::reapFinishedWorkers()
{
    for (auto worker = workers.begin(); worker != workers.end();) {
        if (*worker->finished) {
            worker->thread.join();
            worker = workers.erase(worker);
        } else {
            ++worker;
        }
    }
}

DCMTKStoreSCP::DCMTKStoreSCP() : m_impl(std::make_unique<Impl>()) {}

DCMTKStoreSCP::~DCMTKStoreSCP()
{
    stop();
    for (Impl::Worker& worker : m_impl->workers)
        worker.thread.join();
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
        transferSyntaxUids(verificationTransferSyntaxes()), std::move(callbacks), std::move(*folder));
    try {
        impl.acceptThread = std::thread([&impl] { impl.acceptAssociations(); });
    } catch (const std::system_error& threadError) {
        ASC_dropNetwork(&impl.network);
        impl.network = nullptr;
        impl.boundPort = 0;
        return impl.fail(portUnavailable, QStringLiteral("No thread for the listener: %1").arg(QString::fromUtf8(threadError.what())));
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
    if (!impl.acceptThread.joinable())
        return;
    impl.listening = false;
    impl.context->stopping = true;
    impl.connections->closeAll();
    wakeAcceptLoop(impl.bindAddress, impl.boundPort);
    impl.acceptThread.join();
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

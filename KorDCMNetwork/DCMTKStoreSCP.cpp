#include "KorDCMNetwork/DCMTKStoreSCP.h"

#include "KorDCMCore/DicomToolkitLog.h"
#include "KorDCMCore/Internal/DcmtkTransferSyntax.h"
#include "KorDCMNetwork/Internal/IncomingFolder.h"
#include "KorDCMNetwork/Internal/IncomingTransferSyntaxes.h"
#include "KorDCMNetwork/Internal/ListenerConnections.h"
#include "KorDCMNetwork/Internal/ListenerContext.h"
#include "KorDCMNetwork/Internal/StoreAssociation.h"
#include "KorUtils/Log.h"

#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmnet/assoc.h"
#include "dcmtk/dcmnet/diutil.h"
#include "dcmtk/dcmnet/dul.h"
#include "dcmtk/dcmnet/scpcfg.h"

#include <QStandardPaths>

#include <arpa/inet.h>
#include <atomic>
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
void wakeAcceptLoop(qint32 port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0)
        return;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
    ::close(socket);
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
    qint32 port = 0;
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

    void configure(const QString& aeTitle, qint32 listenPort, qint32 timeout);
    [[nodiscard]] bool openListenPort(qint32 timeout, QString& error);
    void acceptAssociations();
    void serveOnWorker(T_ASC_Association* association);
    void reapFinishedWorkers();
};

void DCMTKStoreSCP::Impl::configure(const QString& aeTitle, qint32 listenPort, qint32 timeout)
{
    DcmSCPConfig& settings = *config;
    settings.setAETitle(aeTitle.toLatin1().constData());
    settings.setPort(static_cast<Uint16>(listenPort));
    settings.setMaxReceivePDULength(maxReceivePduLength);
    settings.setHostLookupEnabled(OFFalse);
    settings.setConnectionBlockingMode(DUL_NOBLOCK);
    settings.setConnectionTimeout(acceptPollSeconds);
    // Reads block; the connection's receive timeout ends a silent association, without a poll
    // before every read.
    settings.setACSETimeout(timeout > 0 ? static_cast<Uint32>(timeout) : defaultRequestTimeoutSeconds);
    settings.setDIMSEBlockingMode(DIMSE_BLOCKING);
}

bool DCMTKStoreSCP::Impl::openListenPort(qint32 timeout, QString& error)
{
    // Peers are known by address; a reverse lookup per association only adds delay.
    dcmDisableGethostbyaddr.set(OFTrue);
    // DCMTK's own lines for every association and file would flood the console; its warnings stay,
    // within limits.
    DicomToolkitLog::setUp();
    const OFCondition opened = ASC_initializeNetwork(NET_ACCEPTOR, port, static_cast<int>(config->getACSETimeout()), &network);
    if (opened.bad()) {
        network = nullptr;
        error = QStringLiteral("Port %1 cannot be opened: %2").arg(port).arg(QString::fromUtf8(opened.text()));
        return false;
    }
    connections = std::make_shared<ListenerConnections>(timeout);
    const OFCondition layered = ASC_setTransportLayer(network, connections.get(), 0);
    if (layered.bad()) {
        ASC_dropNetwork(&network);
        network = nullptr;
        error = QStringLiteral("Port %1 cannot be set up: %2").arg(port).arg(QString::fromUtf8(layered.text()));
        return false;
    }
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

qint32 DCMTKStoreSCP::startListening(const QString& aeTitle, qint32 port, bool secureConnection,
                                     [[maybe_unused]] bool doAuthenticate, [[maybe_unused]] qint64 securityProfile,
                                     [[maybe_unused]] bool verifyPeerCert, qint32 timeout,
                                     const std::optional<QString>& incomingPath, StartedCallback started,
                                     CompleteCallback complete, FailedCallback failed, ProgressCallback progress,
                                     ShouldAcceptAssociationCallback shouldAcceptAssoc,
                                     IncomingDataCallback incomingData, IsCancelledCallback isCancelledCallback)
{
    Impl& impl = *m_impl;
    const std::lock_guard lock(impl.mutex);
    if (impl.stopCalled)
        return impl.fail(stopRequested, QStringLiteral("The listener was stopped before it started."));
    if (impl.startCalled)
        return impl.fail(alreadyStarted, QStringLiteral("The listener was started before."));
    impl.startCalled = true;

    if (secureConnection)
        return impl.fail(invalidArguments, QStringLiteral("Secure (TLS) connections are not offered by the listener."));
    if (port < 1 || port > 65535)
        return impl.fail(invalidArguments, QStringLiteral("Port %1 is not a TCP port.").arg(port));
    const QString ownTitle = aeTitle.trimmed();
    if (!isValidAETitle(ownTitle))
        return impl.fail(invalidArguments, QStringLiteral("\"%1\" is not a valid AE title.").arg(aeTitle));

    QString error;
    std::optional<IncomingFolder> folder = IncomingFolder::open(incomingPath.value_or(defaultIncomingPath()), error);
    if (!folder)
        return impl.fail(incomingFolderUnavailable, error);
    impl.port = port;
    impl.configure(ownTitle, port, timeout);
    // On the caller's thread: a port in use is known when this call returns.
    if (!impl.openListenPort(timeout, error))
        return impl.fail(portUnavailable, error);

    impl.incomingPath = folder->path();
    impl.context = std::make_shared<ListenerContext>(
        ownTitle, transferSyntaxUids(incomingTransferSyntaxes(impl.preferredSyntax)),
        transferSyntaxUids(verificationTransferSyntaxes()),
        ListenerContext::Callbacks{std::move(started), std::move(complete), std::move(failed), std::move(progress),
                                   std::move(shouldAcceptAssoc), std::move(incomingData), std::move(isCancelledCallback)},
        std::move(*folder));
    try {
        impl.acceptThread = std::thread([&impl] { impl.acceptAssociations(); });
    } catch (const std::system_error& threadError) {
        ASC_dropNetwork(&impl.network);
        impl.network = nullptr;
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
    wakeAcceptLoop(impl.port);
    impl.acceptThread.join();
}

bool DCMTKStoreSCP::isListening() const
{
    return m_impl->listening;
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

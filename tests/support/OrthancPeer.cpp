/*
 * Starts a private Orthanc server for tests and stops it again. The constructor runs only when no
 * interface but loopback has an address. It picks a free loopback port and a random password,
 * writes a JSON configuration for the chosen role into its temporary folder, and launches Orthanc
 * on it with both output streams merged. A slot keeps the newest output in m_log, which
 * waitUntilStarted polls for Orthanc's start line. url and authorization give clients the address
 * and the credentials, and the destructor terminates the process, or kills it if it does not end.
 */
#include "tests/support/OrthancPeer.h"

#include "tests/support/Eventually.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>

namespace {

const QString userName = QStringLiteral("brivel");
const QByteArray startedLine = "Orthanc has started";
constexpr qsizetype logTail = 64 * 1024;

QString randomPassword()
{
    // Takes 24 bytes from the system generator and hex-encodes them to 48 characters, so the
    // password is plain ASCII inside both the JSON and the Basic credentials.
    QByteArray bytes(24, Qt::Uninitialized);
    QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
    return QString::fromLatin1(bytes.toHex());
}

quint16 freeLoopbackPort()
{
    // Port 0 lets the system choose a port. The port is read back, and it is released when probe
    // is destroyed at return.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        qFatal("OrthancPeer: no free loopback port: %s", qPrintable(probe.errorString()));
    return probe.serverPort();
}

QString orthancProgram()
{
    // Only these two folders are searched, not PATH.
    const QString found = QStandardPaths::findExecutable(QStringLiteral("Orthanc"), {QStringLiteral("/usr/sbin"),
                                                                                     QStringLiteral("/usr/bin")});
    if (found.isEmpty())
        qFatal("OrthancPeer: Orthanc is not installed (scripts/install-deps.sh installs it)");
    return found;
}

QString dicomWebPlugin()
{
    const QString path = QStringLiteral("/usr/share/orthanc/plugins/libOrthancDicomWeb.so");
    if (!QFile::exists(path))
        qFatal("OrthancPeer: the DICOMweb plugin is not installed (package orthanc-dicomweb)");
    return path;
}

// The configuration as a line for a benchmark's output: every setting but the users and the paths.
QString describedSettings(const QJsonObject& configuration)
{
    QStringList settings;
    // QJsonObject iterates its keys in sorted order, so the line comes out the same from run to
    // run.
    for (auto setting = configuration.begin(); setting != configuration.end(); ++setting) {
        const QString& name = setting.key();
        // RegisteredUsers holds the password, and the *Directory and Plugins entries are paths, so
        // none of them reaches the output.
        if (name == QLatin1String("RegisteredUsers") || name.endsWith(QLatin1String("Directory"))
            || name == QLatin1String("Plugins"))
            continue;
        const QJsonValue value = setting.value();
        // Nested objects such as DicomWeb are written as compact JSON. Other values go through
        // QVariant, so false becomes "false" and a port becomes its digits.
        const QString text = value.isObject()
            ? QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact))
            : value.toVariant().toString();
        settings << name + QLatin1Char('=') + text;
    }
    // The environment is not part of the configuration object, so it is appended here by hand.
    return settings.join(QStringLiteral(", ")) + QStringLiteral("; environment TCP_NODELAY=1");
}

} // namespace

OrthancPeer::OrthancPeer(Role role)
{
    // Checked before any port, file or process exists, so a refusal leaves nothing behind.
    if (!networkIsPrivate())
        qFatal("OrthancPeer: Orthanc listens on every interface; run this program through PrivateNetworkRun");
    if (!m_folder.isValid())
        qFatal("OrthancPeer: no temporary folder");
    m_port = freeLoopbackPort();
    m_password = randomPassword();

    const QString storage = m_folder.filePath(QStringLiteral("storage"));
    QDir().mkpath(storage);
    QJsonObject configuration{
        {QStringLiteral("Name"), QStringLiteral("BrivelTestPeer")},
        {QStringLiteral("StorageDirectory"), storage},
        {QStringLiteral("IndexDirectory"), storage},
        {QStringLiteral("HttpPort"), m_port},
        {QStringLiteral("RemoteAccessAllowed"), false},
        {QStringLiteral("AuthenticationEnabled"), true},
        {QStringLiteral("RegisteredUsers"), QJsonObject{{userName, m_password}}},
    };
    if (role == Role::storageReceiver) {
        do   // two probes in a row may be given the same port
            m_dicomPort = freeLoopbackPort();
        while (m_dicomPort == m_port);
        configuration.insert(QStringLiteral("DicomServerEnabled"), true);
        configuration.insert(QStringLiteral("DicomPort"), m_dicomPort);
    } else {
        configuration.insert(QStringLiteral("DicomServerEnabled"), false);
        // What Orthanc's guide to scalability recommends for speed, where it does not change what
        // the peer answers (its limits on find results would cut QIDO replies short).
        configuration.insert(QStringLiteral("StorageCompression"), false);
        configuration.insert(QStringLiteral("KeepAlive"), true);
        configuration.insert(QStringLiteral("TcpNoDelay"), true);
        configuration.insert(QStringLiteral("SaveJobs"), false);
        configuration.insert(QStringLiteral("SyncStorageArea"), false);   // a test peer: speed over durability
        configuration.insert(QStringLiteral("Plugins"), QJsonArray{dicomWebPlugin()});
        configuration.insert(QStringLiteral("DicomWeb"), QJsonObject{{QStringLiteral("Enable"), true},
                                                                     {QStringLiteral("Root"), QStringLiteral("/dicom-web/")}});
    }
    // Built from the same object that is written next, so the line matches what Orthanc reads.
    m_settingsText = describedSettings(configuration);
    const QString configurationPath = m_folder.filePath(QStringLiteral("orthanc.json"));
    QFile file(configurationPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(configuration).toJson()) < 0)
        qFatal("OrthancPeer: cannot write its configuration");
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);   // it holds the password
    file.close();

    m_process = std::make_unique<QProcess>();
    // With the channels merged, one readyRead signal carries both streams into m_log, so Orthanc's
    // error messages also appear in the failure text.
    m_process->setProcessChannelMode(QProcess::MergedChannels);
    // DCMTK, which Orthanc's DICOM side is built on, leaves Nagle's algorithm on unless told so here.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TCP_NODELAY"), QStringLiteral("1"));
    m_process->setProcessEnvironment(environment);
    m_process->setWorkingDirectory(m_folder.path());
    // Keep reading what it prints, so that a full pipe never stops it.
    QObject::connect(m_process.get(), &QProcess::readyReadStandardOutput, m_process.get(), [this] {
        m_log += m_process->readAllStandardOutput();
        // Once the log is over the cap, only the newest logTail bytes stay, so the start line must
        // still be within that window when it is checked.
        if (m_log.size() > logTail)
            m_log = m_log.right(logTail);
    });
    m_process->start(orthancProgram(), {configurationPath});
    // Blocks inside the constructor, so a peer that has been constructed is one whose Orthanc has
    // already printed its start line.
    waitUntilStarted();
}

OrthancPeer::~OrthancPeer()
{
    // There is nothing to stop when no process was created or when Orthanc has already exited.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return;
    m_process->terminate();   // by its process id
    // terminate gives Orthanc 15 seconds to shut down on its own; only then is it killed, with 5
    // more seconds to wait.
    if (!m_process->waitForFinished(15000)) {
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

void OrthancPeer::waitUntilStarted()
{
    if (!m_process->waitForStarted(10000))
        qFatal("OrthancPeer: Orthanc did not start: %s", qPrintable(m_process->errorString()));
    // The condition also holds once the process has exited, so an early exit ends the wait. The
    // check after it tells the two cases apart and prints the log.
    eventually([this] { return m_log.contains(startedLine) || m_process->state() == QProcess::NotRunning; },
               std::chrono::seconds(30));
    if (!m_log.contains(startedLine))
        qFatal("OrthancPeer: Orthanc did not come up:\n%s", m_log.constData());
}

QUrl OrthancPeer::url(const QString& path) const
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_port).arg(path));
}

QByteArray OrthancPeer::authorization() const
{
    // The user name, a colon and the password, in Base64. For example, the password ab12 would
    // give "Basic YnJpdmVsOmFiMTI=".
    return "Basic " + (userName + QLatin1Char(':') + m_password).toUtf8().toBase64();
}

bool OrthancPeer::networkIsPrivate()
{
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        // Loopback interfaces are skipped even though they have addresses. Any other interface
        // with at least one address makes the result false, whether it is up or down.
        if (interface.flags().testFlag(QNetworkInterface::IsLoopBack))
            continue;
        if (!interface.addressEntries().isEmpty())
            return false;
    }
    return true;
}

#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

// Orthanc with its DICOMweb plugin as a real STOW-RS and QIDO-RS peer, started from a configuration
// generated in a temporary folder: HTTP on a free loopback port, one user with a random password,
// remote access refused, its DICOM port off, storage and index in that folder. Orthanc listens on
// every interface, so it is started only in a network namespace with nothing but loopback (run the
// test or benchmark through PrivateNetworkRun); elsewhere the constructor aborts. Stopped by its
// process id when the object goes. Construct and use it on the GUI thread. It runs with
// TCP_NODELAY=1 in its environment, as DCMTK's users set it for speed.
//
// As a DICOMweb peer it is configured for speed as Orthanc's guide to scalability recommends
// (keep-alive, no Nagle, no storage compression, no saved jobs) and does not sync its storage.
// As a storage receiver it is Orthanc as installed, for comparisons: no plugin, its DICOM port on a
// free port (any called AE title), and its own defaults for everything else, storage synced.
class OrthancPeer {
public:
    enum class Role { dicomWebPeer, storageReceiver };

    explicit OrthancPeer(Role role = Role::dicomWebPeer);
    ~OrthancPeer();
    OrthancPeer(const OrthancPeer&) = delete;
    OrthancPeer& operator=(const OrthancPeer&) = delete;

    QUrl url(const QString& path = QStringLiteral("/")) const;   // by the loopback address
    QUrl dicomWebRoot() const { return url(QStringLiteral("/dicom-web/")); }
    // The value of an "Authorization" header that Orthanc accepts: "Basic " and the credentials.
    QByteArray authorization() const;
    quint16 dicomPort() const { return m_dicomPort; }   // 0 unless a storage receiver
    qint64 processId() const { return m_process ? m_process->processId() : 0; }
    QString log() const { return QString::fromUtf8(m_log); }   // what Orthanc printed, the last part
    // Its configuration and environment as one line, for a benchmark's output (no secret, no path).
    const QString& settingsText() const { return m_settingsText; }

    // Whether no interface but loopback has an address, so that nothing listening can be reached
    // from another computer.
    static bool networkIsPrivate();

private:
    void waitUntilStarted();

    QTemporaryDir m_folder;
    quint16 m_port = 0;
    quint16 m_dicomPort = 0;
    QString m_password;
    std::unique_ptr<QProcess> m_process;
    QByteArray m_log;
    QString m_settingsText;
};

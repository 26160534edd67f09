#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/LocalStore/DicomDBSchema.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <SQLiteCpp/Statement.h>

namespace {

constexpr QFileDevice::Permissions privateFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

bool makePrivateFolder(const QString& path)
{
    if (!QFileInfo(path).isDir() && !QDir().mkpath(path))
        return false;
    return QFile::setPermissions(path, privateFolder);
}

// Files of index 0 to 9999 go to folder 10000, 10000 to 19999 to folder 20000, and so on.
QString relativeStoragePath(qint64 index, const QString& extension)
{
    return QString::number((index / 10000 + 1) * 10000) + QLatin1Char('/') + QString::number(index) + QLatin1Char('.')
        + extension;
}

} // namespace

DicomDB::DicomDB(QString databasePath, QString storageRoot, UserDefaults& defaults, NotificationCenter& notifications)
    : m_storageRoot(QDir::cleanPath(std::move(storageRoot))), m_defaults(defaults), m_notifications(notifications)
{
    m_databaseThread.runAndWait([this, &databasePath] { open(databasePath); });
}

DicomDB::~DicomDB()
{
    *m_open = false;
    m_databaseThread.runAndWait([this] { m_database.reset(); });
}

DicomDB& DicomDB::shared()
{
    return ApplicationMember<DicomDB>::get("DicomDB");
}

QString DicomDB::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/BrivelGateway/BrivelGateway.sqlite");
}

QString DicomDB::defaultStorageRoot()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::tempPath();
    return documents + QStringLiteral("/Orlun Data");
}

void DicomDB::open(const QString& databasePath)
{
    const QString folder = QFileInfo(databasePath).absolutePath();
    if (!makePrivateFolder(folder))
        qFatal("Cannot create the database folder %s", qPrintable(folder));
    try {
        m_database = std::make_unique<SQLite::Database>(databasePath.toStdString(),
                                                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        QFile::setPermissions(databasePath, privateFile);
        m_database->exec("PRAGMA journal_mode = WAL");
        m_database->exec("PRAGMA synchronous = FULL");   // a recorded study survives a power cut
        m_database->exec("PRAGMA foreign_keys = ON");
        m_database->setBusyTimeout(5000);
        DicomDBSchema::migrate(*m_database);
    } catch (const std::exception& error) {
        // Nothing of the gateway works without its database.
        qFatal("Failed loading persistent store: %s", error.what());
    }
}

QString DicomDB::storageRootURL() const
{
    makePrivateFolder(m_storageRoot);   // a failure shows later, as failed moves
    return m_storageRoot;
}

QString DicomDB::absoluteStoragePath(const QString& relativePath) const
{
    const QString absolute = QDir::cleanPath(m_storageRoot + QLatin1Char('/') + relativePath);
    if (relativePath.isEmpty() || !absolute.startsWith(m_storageRoot + QLatin1Char('/')))
        return {};
    return absolute;
}

QString DicomDB::temporaryFolder() const
{
    const QString folder = storageRootURL() + QStringLiteral("/.incoming");
    makePrivateFolder(folder);
    return folder;
}

QStringList DicomDB::moveFilesIntoStorage(const QStringList& sources)
{
    return m_importQueue.runAndWait([this, &sources] {
        const QString root = storageRootURL();
        QStringList moved;
        for (const QString& source : sources) {
            const QString extension = QFileInfo(source).suffix();
            qint64 index = m_defaults.integer(dataFileIndexKey).value_or(0);
            // A place already taken (say by a file stored before a crash) is skipped, never replaced.
            while (QFileInfo::exists(root + QLatin1Char('/') + relativeStoragePath(index, extension)))
                ++index;
            const QString target = root + QLatin1Char('/') + relativeStoragePath(index, extension);
            const QString folder = QFileInfo(target).absolutePath();
            if (!makePrivateFolder(folder))
                continue;
            if (!QFile::rename(source, target))
                continue;
            QFile::setPermissions(target, privateFile);
            moved << target;
            // Need not reach the disk at once: a place found taken is skipped anyway.
            if (!m_defaults.set(dataFileIndexKey, index + 1, UserDefaults::Write::atomic))
                Log::error(QStringLiteral("Could not store the next storage file index"));
        }
        return moved;
    });
}

QString DicomDB::fileURL(const QString& storagePath) const
{
    const QString trimmed = storagePath.trimmed();
    if (trimmed.isEmpty())
        return {};
    if (!trimmed.startsWith(QLatin1Char('/')))
        return absoluteStoragePath(trimmed);
    // A recorded absolute path counts only when it really lies inside the storage folder.
    const QString canonical = QFileInfo(trimmed).canonicalFilePath();
    const QString root = QFileInfo(m_storageRoot).canonicalFilePath();
    if (canonical.isEmpty() || root.isEmpty() || !canonical.startsWith(root + QLatin1Char('/')))
        return {};
    return canonical;
}

void DicomDB::notifyLocalSyncStateChanged()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    NotificationCenter& notifications = m_notifications;
    QMetaObject::invokeMethod(
        application,
        [&notifications, open = m_open] {
            if (*open)
                notifications.post(NotificationNames::localSyncStateChanged);
        },
        Qt::QueuedConnection);
}

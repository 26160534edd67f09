#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/ApplicationMember.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/LocalStore/DicomDBSchema.h"
#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "KorUtils/Files/PrivateFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

DicomDB::DicomDB(QString databasePath, LocalStorageArea& storage, NotificationCenter& notifications)
    : m_storage(storage), m_notifications(notifications)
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

void DicomDB::open(const QString& databasePath)
{
    reported(GatewayDatabaseError::Kind::openFailed, [&] {
        PrivateFolder::ensure(QFileInfo(databasePath).absolutePath());
        m_database = std::make_unique<SQLite::Database>(databasePath.toStdString(),
                                                        SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        QFile::setPermissions(databasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_database->exec("PRAGMA journal_mode = WAL");
        m_database->exec("PRAGMA synchronous = FULL");   // a recorded study survives a power cut
        m_database->exec("PRAGMA foreign_keys = ON");
        m_database->setBusyTimeout(5000);
        DicomDBSchema::migrate(*m_database);
    });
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

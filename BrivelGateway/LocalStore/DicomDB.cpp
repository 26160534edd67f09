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

#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace {

// SQLite's own check of every page, short of matching indexes to their tables.
void checkIntact(SQLite::Database& database, const QString& databasePath)
{
    SQLite::Statement check(database, "PRAGMA quick_check");
    const QString verdict = check.executeStep() ? QString::fromStdString(check.getColumn(0).getString()) : QString();
    if (verdict != QLatin1StringView("ok"))
        throw GatewayDatabaseError(GatewayDatabaseError::Kind::damaged, verdict, databasePath);
}

} // namespace

DicomDB::DicomDB(QString databasePath, LocalStorageArea& storage, NotificationCenter& notifications, Clock clock)
    : m_storage(storage),
      m_notifications(notifications),
      m_clock(clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    const Opened opened = m_databaseThread.runAndWait([this, &databasePath] { return open(databasePath); });
    // The first jobs of the database thread: everything asked of the database later waits for them,
    // so nothing reads or writes a database before its check has passed, yet the constructor (and
    // with it the listener's start) does not wait for a check that reads every page. Queued ahead,
    // so that no job queued ahead later (see writeWithoutWaitingForDisk) passes them.
    if (opened == Opened::toCheck)
        m_databaseThread.postAhead([this, databasePath] { checkInBackground(databasePath); });
    m_databaseThread.postAhead([this] { recountInBackground(); });
    if (opened == Opened::madeAnew)
        m_recoveredFromStoredFiles = recordStoredFiles();
}

DicomDB::~DicomDB()
{
    *m_open = false;
    m_databaseThread.runAndWait([this] {
        m_statements.clear();
        m_database.reset();
    });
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

DicomDB::Opened DicomDB::open(const QString& databasePath)
{
    using Kind = GatewayDatabaseError::Kind;
    const QFileInfo found(databasePath);
    const bool absent = !found.exists() && !found.isSymLink();
    // SQLite would take an emptied file for a new database and the stored files' records would be gone.
    if (!absent && found.isFile() && found.size() == 0)
        throw GatewayDatabaseError(Kind::damaged, QStringLiteral("the file is empty"), databasePath);
    try {
        PrivateFolder::ensure(found.absolutePath());
        m_database = std::make_unique<SQLite::Database>(
            databasePath.toStdString(), absent ? SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE : SQLite::OPEN_READWRITE);
        // An upgrade writes to the database: only to one that passed its check.
        const bool upgrade = !absent && DicomDBSchema::needsMigration(*m_database);
        if (upgrade)
            checkIntact(*m_database, databasePath);
        QFile::setPermissions(databasePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        m_database->exec("PRAGMA journal_mode = WAL");
        m_database->exec("PRAGMA synchronous = FULL");   // a recorded study survives a power cut
        m_database->exec("PRAGMA foreign_keys = ON");
        m_database->setBusyTimeout(5000);
        DicomDBSchema::migrate(*m_database);
        installRecordCounters(*m_database);
        return absent ? Opened::madeAnew : upgrade ? Opened::checked : Opened::toCheck;
    } catch (const GatewayError&) {
        throw;
    } catch (const SQLite::Exception& error) {
        const bool damaged = error.getErrorCode() == SQLITE_CORRUPT;
        throw GatewayDatabaseError(damaged ? Kind::damaged : Kind::openFailed, QString::fromUtf8(error.what()), databasePath);
    } catch (const std::exception& error) {
        throw GatewayDatabaseError(Kind::openFailed, QString::fromUtf8(error.what()), databasePath);
    }
}

void DicomDB::checkInBackground(const QString& databasePath)
{
    try {
        checkIntact(*m_database, databasePath);
        return;
    } catch (const GatewayDatabaseError& error) {
        m_damage = error;
    } catch (const SQLite::Exception& error) {
        const bool damaged = error.getErrorCode() == SQLITE_CORRUPT || error.getErrorCode() == SQLITE_NOTADB;
        m_damage = GatewayDatabaseError(damaged ? GatewayDatabaseError::Kind::damaged : GatewayDatabaseError::Kind::openFailed,
                                        QString::fromUtf8(error.what()), databasePath);
    } catch (const std::exception& error) {
        m_damage = GatewayDatabaseError(GatewayDatabaseError::Kind::openFailed, QString::fromUtf8(error.what()), databasePath);
    }
    // Left as it is from here on: every later read or write is refused with this error.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    NotificationCenter& notifications = m_notifications;
    const QString message = QString::fromUtf8(m_damage->what());
    QMetaObject::invokeMethod(
        application,
        [&notifications, open = m_open, message] {
            if (*open)
                notifications.post(NotificationNames::localDatabaseDamaged, {{NotificationNames::messageKey, message}});
        },
        Qt::QueuedConnection);
}

void DicomDB::throwIfDamaged() const
{
    if (m_damage)
        throw *m_damage;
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

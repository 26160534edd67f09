#pragma once

// A log folder in a temporary home, written through the real logger or by hand, and the options
// that point the log viewer's model at it with an injected clock.
#include "BrivelGateway/Dashboard/GatewayLogsViewModel.h"

#include "BrivelGateway/Log/GatewayLogger.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

inline const QDateTime noon = QDateTime(QDate(2024, 5, 1), QTime(12, 0), Qt::UTC);

inline GatewayLogEvent event(QString id, QDateTime timestamp,
                             GatewayLogAction action = GatewayLogAction::listenerStartRequested,
                             GatewayLogLevel level = GatewayLogLevel::info,
                             GatewayLogCategory category = GatewayLogCategory::listener)
{
    GatewayLogEvent made;
    made.eventId = std::move(id);
    made.timestamp = std::move(timestamp);
    made.action = action;
    made.level = level;
    made.category = category;
    return made;
}

inline QStringList eventIds(const QList<GatewayLogRow>& rows)
{
    QStringList ids;
    for (const GatewayLogRow& row : rows)
        ids.append(row.event.eventId);
    return ids;
}

class GatewayLogsFixture : public ::testing::Test {
protected:
    QTemporaryDir home;
    QString logDir = home.filePath(QStringLiteral("BrivelGateway/Logs"));
    QString defaultsPath = home.filePath(QStringLiteral("defaults.json"));
    UserDefaults defaults{defaultsPath};
    QDateTime clock = noon.addDays(3);
    QStringList revealed;

    GatewayLogsViewModel::Options options()
    {
        GatewayLogsViewModel::Options made;
        made.logDirectory = logDir;
        made.minimumRefreshInterval = std::chrono::milliseconds(20);
        made.revealFolder = [this](const QString& folder) { revealed.append(folder); };
        made.now = [this] { return clock; };
        made.readRows = [this](const QString& folder, std::optional<qsizetype> limit) {
            m_reads.acquire();
            m_reads.release();
            return GatewayLogReader::readRows(folder, limit);
        };
        return made;
    }
    // Reads wait while held: a read that is done before the model awaits it continues at once, so a
    // test that looks at a load under way holds the reads first, and lets them go before it ends.
    void holdReads() { m_reads.acquire(); }
    void releaseReads() { m_reads.release(); }

    // Writes the events through the real logger into a new log file, dated `modified`; its name.
    QString writeWithLogger(const QList<GatewayLogEvent>& events, const QDateTime& modified)
    {
        const QSet<QString> before = fileNames();
        {
            GatewayLogger logger(std::make_unique<GatewayLogFileSink>(GatewayLogFileSink::defaultMaxFileSizeBytes, logDir),
                                 [](int, const QByteArray&) {});
            for (const GatewayLogEvent& each : events)
                logger.log(each);
        }
        const QSet<QString> added = fileNames() - before;
        EXPECT_EQ(added.size(), 1);
        const QString name = added.isEmpty() ? QString() : *added.begin();
        setModified(name, modified);
        return name;
    }
    QString writeRaw(const QString& name, const QByteArray& bytes, const QDateTime& modified = noon)
    {
        QDir().mkpath(logDir);
        QFile file(QDir(logDir).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        setModified(name, modified);
        return name;
    }
    void setModified(const QString& name, const QDateTime& modified)
    {
        QFile file(QDir(logDir).filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadWrite));
        EXPECT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
    QSet<QString> fileNames() const
    {
        const QStringList names = QDir(logDir).entryList(QDir::Files | QDir::Hidden);
        return {names.begin(), names.end()};
    }

private:
    QSemaphore m_reads{1};   // its one token lets reads pass; a test that takes it holds them
};


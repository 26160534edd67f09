#pragma once

#include "BrivelGateway/Import/ArchiveExtractor.h"
#include "KorUtils/Concurrency/SerialExecutor.h"
#include "KorUtils/Files/NativePath.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

class DBServiceProtocol;
class StoreLogEmitter;

// Imports files, folders and zip or rar archives that the user chose or dropped, through the same
// import as received files, one import at a time on its own queue.
class StoreManualImportService : public QObject {
    Q_OBJECT
public:
    using UploadRequest = std::function<void(const QString& reason)>;
    // Asks the user for files and folders (the application's import panel); none when cancelled.
    using PathChooser = std::function<QStringList()>;

    inline static const QString panelTrigger = QStringLiteral("manual_upload");
    inline static const QString dropTrigger = QStringLiteral("drag_drop");

    StoreManualImportService(DBServiceProtocol& dbService, StoreLogEmitter& logEmitter, UploadRequest onImportSucceeded,
                             PathChooser chooseImportPaths = {}, ArchiveExtractor::Limits archiveLimits = {},
                             QObject* parent = nullptr);

    // Asks for files and folders through the chooser and imports them with the trigger "manual_upload".
    void presentImportPanel();
    // Writes the start event and queues the import; returns at once. A blank trigger is "manual_upload".
    void importItems(const QStringList& paths, const QString& trigger);
    // The work of one import, on the calling thread. Only regular files are opened: devices, named pipes
    // and sockets are counted in the summary's "skipped_special_files", files and folders that cannot
    // be opened in its "unreadable_entries".
    void runImport(const QStringList& paths, const QString& trigger, const QString& correlationId);
    // Appends every file under path, whatever bytes its name holds; each real path is visited once, and
    // links met inside a chosen folder are followed only where they stay inside it. Returns how many
    // folders under path could not be listed.
    static qint64 collectFiles(const NativePath& path, QList<NativePath>& into, QSet<QByteArray>& visited);
    // Returns once every queued import has run.
    void waitUntilIdle();

signals:
    // An import that found files to import is done: the local records may have changed. Emitted on
    // the import's queue.
    void recordsChanged();

private:
    DBServiceProtocol& m_dbService;
    StoreLogEmitter& m_logEmitter;
    UploadRequest m_onImportSucceeded;
    PathChooser m_chooseImportPaths;
    ArchiveExtractor::Limits m_archiveLimits;
    SerialExecutor m_manualImportQueue{QStringLiteral("gateway.manualImport.queue")};   // last: drained first
};

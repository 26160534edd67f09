#include "BrivelGateway/Import/StoreManualImportService.h"

#include "BrivelGateway/Import/ArchiveExtractionError.h"
#include "BrivelGateway/LocalStore/DBServiceProtocol.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"

#include <QDir>
#include <QFileInfo>
#include <QUuid>

namespace {

void collectUnder(const QString& path, const QString& root, QStringList& into, QSet<QString>& visited)
{
    const QFileInfo info(path);
    const QString key = info.canonicalFilePath().isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : info.canonicalFilePath();
    if (visited.contains(key))
        return;
    // A link inside a chosen folder must not lead the walk somewhere the user did not choose.
    if (!root.isEmpty() && info.isSymLink() && key != root && !key.startsWith(root + QLatin1Char('/')))
        return;
    visited.insert(key);
    if (!info.isDir()) {
        into << path;
        return;
    }
    const QFileInfoList entries =
        QDir(path).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries)
        collectUnder(entry.filePath(), root.isEmpty() ? key : root, into, visited);
}

// A device, named pipe or socket: opening one can block the import's queue for good, or never end.
bool isSpecialFile(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isFile() && !info.isDir();
}

} // namespace

StoreManualImportService::StoreManualImportService(DBServiceProtocol& dbService, StoreLogEmitter& logEmitter,
                                                   UploadRequest onImportSucceeded, PathChooser chooseImportPaths,
                                                   ArchiveExtractor::Limits archiveLimits, QObject* parent)
    : QObject(parent),
      m_dbService(dbService),
      m_logEmitter(logEmitter),
      m_onImportSucceeded(std::move(onImportSucceeded)),
      m_chooseImportPaths(std::move(chooseImportPaths)),
      m_archiveLimits(archiveLimits)
{
    // What an import of a process that died left in the temporary folder goes before the first import.
    m_manualImportQueue.post([] { (void)ArchiveExtractor::removeLeftoverFolders(); });
}

void StoreManualImportService::presentImportPanel()
{
    if (!m_chooseImportPaths)
        return;
    const QStringList chosen = m_chooseImportPaths();
    if (!chosen.isEmpty())
        importItems(chosen, panelTrigger);
}

void StoreManualImportService::importItems(const QStringList& paths, const QString& trigger)
{
    if (paths.isEmpty())
        return;
    const QString usedTrigger = trigger.trimmed().isEmpty() ? panelTrigger : trigger;
    const QString correlationId = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    m_logEmitter.emitEvent({.level = GatewayLogLevel::info,
                            .category = GatewayLogCategory::receive,
                            .action = GatewayLogAction::importAttempted,
                            .outcome = GatewayLogOutcome::started,
                            .correlationId = correlationId,
                            .details = {{QStringLiteral("trigger"), usedTrigger},
                                        {QStringLiteral("selected_items"), QString::number(paths.size())}}});
    m_manualImportQueue.post([this, paths, usedTrigger, correlationId] { runImport(paths, usedTrigger, correlationId); });
}

void StoreManualImportService::collectFiles(const QString& path, QStringList& into, QSet<QString>& visited)
{
    collectUnder(path, QString(), into, visited);
}

void StoreManualImportService::runImport(const QStringList& paths, const QString& trigger, const QString& correlationId)
{
    QSet<QString> visited;
    ArchiveExtractor extractor(m_archiveLimits);   // owns this import's temporary folders
    qint64 candidates = 0;
    qint64 imported = 0;
    qint64 skipped = 0;
    qint64 skippedArchiveEntries = 0;
    QStringList entryProblems;   // why archive entries were left out, each reason once
    qint64 skippedSpecialFiles = 0;
    bool privateModeNotKept = false;
    QStringList archiveProblems;   // why archives were not unpacked, each reason once, in the order met
    const auto noteProblem = [&archiveProblems](ArchiveExtractionError::Kind kind) {
        const QString reason = QString::fromLatin1(ArchiveExtractionError::reason(kind));
        if (!archiveProblems.contains(reason))
            archiveProblems << reason;
    };
    for (const QString& selected : paths) {
        QStringList work;
        collectFiles(selected, work, visited);
        while (!work.isEmpty()) {
            const QString file = work.takeLast();
            if (isSpecialFile(file)) {
                ++skippedSpecialFiles;
                continue;
            }
            bool namedLikeAnArchive = false;
            if (ArchiveExtractor::isArchive(file)) {
                try {
                    const ArchiveExtraction unpacked = extractor.extractArchive(file);
                    skippedArchiveEntries += unpacked.skippedEntries;
                    for (const QString& reason : unpacked.skippedEntryReasons)
                        if (!entryProblems.contains(reason))
                            entryProblems << reason;
                    privateModeNotKept = privateModeNotKept || unpacked.privateModeNotKept;
                    collectFiles(unpacked.extractedFolder, work, visited);
                    continue;
                } catch (const ArchiveExtractionError& error) {
                    // A file that is no archive at all may still be DICOM: it goes on to the import.
                    namedLikeAnArchive = error.kind() == ArchiveExtractionError::Kind::notAnArchive;
                    if (!namedLikeAnArchive) {
                        ++skipped;   // a damaged, hostile or too deeply nested archive
                        noteProblem(error.kind());
                        continue;
                    }
                } catch (const std::exception&) {
                    ++skipped;   // nothing the extractor promises to throw: counted, not named
                    continue;
                }
            }
            ++candidates;
            try {
                m_dbService.importFile(file);
                ++imported;
            } catch (const std::exception&) {
                ++skipped;
                if (namedLikeAnArchive)
                    noteProblem(ArchiveExtractionError::Kind::notAnArchive);
            }
        }
    }

    QMap<QString, QString> details{{QStringLiteral("trigger"), trigger},
                                   {QStringLiteral("selected_items"), QString::number(paths.size())},
                                   {QStringLiteral("candidate_files"), QString::number(candidates)}};
    if (skippedArchiveEntries > 0)
        details.insert(QStringLiteral("skipped_archive_entries"), QString::number(skippedArchiveEntries));
    if (!entryProblems.isEmpty())
        details.insert(QStringLiteral("archive_entry_problems"), entryProblems.join(QLatin1Char(',')));
    if (skippedSpecialFiles > 0)
        details.insert(QStringLiteral("skipped_special_files"), QString::number(skippedSpecialFiles));
    if (!archiveProblems.isEmpty())
        details.insert(QStringLiteral("archive_problems"), archiveProblems.join(QLatin1Char(',')));
    if (privateModeNotKept)
        details.insert(QStringLiteral("private_mode_not_kept"), QStringLiteral("true"));
    StoreLogEntry summary{.level = GatewayLogLevel::warning,
                          .category = GatewayLogCategory::receive,
                          .action = GatewayLogAction::importFailed,
                          .outcome = GatewayLogOutcome::failed,
                          .correlationId = correlationId};
    if (candidates == 0) {
        // The first archive's problem says more than that nothing was found.
        details.insert(QStringLiteral("reason"),
                       archiveProblems.isEmpty() ? QStringLiteral("no_files_found") : archiveProblems.first());
        summary.details = details;
        m_logEmitter.emitEvent(summary);
        extractor.removeTemporaryFolders();
        return;
    }
    details.insert(QStringLiteral("imported_files"), QString::number(imported));
    details.insert(QStringLiteral("skipped_files"), QString::number(skipped));
    if (imported == 0) {
        details.insert(QStringLiteral("reason"), QStringLiteral("no_dicom_detected"));
    } else {
        // Anything left out on the way (archive entries, special files, archives) or copies that could not be
        // made private make the summary a warning.
        const bool leftSomethingOut = skippedArchiveEntries > 0 || skippedSpecialFiles > 0 || !archiveProblems.isEmpty();
        summary.level = leftSomethingOut || privateModeNotKept ? GatewayLogLevel::warning : GatewayLogLevel::info;
        summary.action = GatewayLogAction::importSucceeded;
        summary.outcome = GatewayLogOutcome::completed;
    }
    summary.details = details;
    m_logEmitter.emitEvent(summary);
    emit recordsChanged();
    if (imported > 0 && m_onImportSucceeded)
        m_onImportSucceeded(trigger + QStringLiteral("_import_succeeded"));
    extractor.removeTemporaryFolders();
}

void StoreManualImportService::waitUntilIdle()
{
    m_manualImportQueue.runAndWait([] {});
}

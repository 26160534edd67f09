#include "BrivelGateway/Import/StoreManualImportService.h"

#include "BrivelGateway/Import/ArchiveExtractionError.h"
#include "BrivelGateway/LocalStore/DBServiceProtocol.h"
#include "BrivelGateway/Log/StoreLogEmitter.h"

#include "KorUtils/Files/CanonicalPath.h"
#include "KorUtils/Files/FileDescriptor.h"

#include <QByteArrayList>
#include <QUuid>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <optional>

namespace {

struct CloseListing {
    void operator()(DIR* listing) const { ::closedir(listing); }
};

bool isSymbolicLink(const NativePath& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

bool isFolder(const NativePath& path)
{
    struct stat status {};
    return ::stat(path.constData(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The names in the folder but "." and "..", in byte order, as the file system holds them (Qt's listing
// leaves out every name that is no UTF-8); none when the folder cannot be listed.
std::optional<QByteArrayList> namesIn(const NativePath& folder)
{
    const std::unique_ptr<DIR, CloseListing> listing(::opendir(folder.constData()));
    if (!listing)
        return std::nullopt;
    QByteArrayList names;
    for (;;) {
        errno = 0;
        const dirent* entry = ::readdir(listing.get());
        if (!entry)
            break;
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names << name;
    }
    if (errno != 0)
        return std::nullopt;
    std::sort(names.begin(), names.end());
    return names;
}

// The key of a path that cannot be resolved (a link to nothing): its absolute form.
QByteArray absolutePath(const NativePath& path)
{
    if (path.bytes().startsWith('/'))
        return path.bytes();
    const std::unique_ptr<char, decltype(&std::free)> current(::getcwd(nullptr, 0), &std::free);
    return current ? QByteArray(current.get()) + '/' + path.bytes() : path.bytes();
}

qint64 collectUnder(const NativePath& path, const QByteArray& root, QList<NativePath>& into, QSet<QByteArray>& visited)
{
    const QByteArray key = canonicalPath(path).value_or(absolutePath(path));
    if (visited.contains(key))
        return 0;
    // A link inside a chosen folder must not lead the walk somewhere the user did not choose.
    if (!root.isEmpty() && isSymbolicLink(path) && key != root && !key.startsWith(root + '/'))
        return 0;
    visited.insert(key);
    if (!isFolder(path)) {
        into << path;
        return 0;
    }
    const std::optional<QByteArrayList> names = namesIn(path);
    if (!names)
        return 1;
    qint64 unlisted = 0;
    for (const QByteArray& name : *names)
        unlisted += collectUnder(path.child(name), root.isEmpty() ? key : root, into, visited);
    return unlisted;
}

enum class Opening { regularFile, specialFile, cannotBeOpened };

// A device, named pipe or socket is not opened: opening one can block the import's queue for good, or
// never end. A regular file is opened without waiting, to see that the import will be able to.
Opening openingOf(const NativePath& path)
{
    struct stat status {};
    if (::stat(path.constData(), &status) != 0)
        return Opening::cannotBeOpened;
    if (!S_ISREG(status.st_mode))
        return Opening::specialFile;
    const FileDescriptor file(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    return file.isValid() ? Opening::regularFile : Opening::cannotBeOpened;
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

qint64 StoreManualImportService::collectFiles(const NativePath& path, QList<NativePath>& into, QSet<QByteArray>& visited)
{
    return collectUnder(path, QByteArray(), into, visited);
}

void StoreManualImportService::runImport(const QStringList& paths, const QString& trigger, const QString& correlationId)
{
    QSet<QByteArray> visited;
    ArchiveExtractor extractor(m_archiveLimits);   // owns this import's temporary folders
    qint64 candidates = 0;
    qint64 imported = 0;
    qint64 skipped = 0;
    qint64 skippedArchiveEntries = 0;
    QStringList entryProblems;   // why archive entries were left out, each reason once
    qint64 skippedSpecialFiles = 0;
    qint64 unreadableEntries = 0;   // files that cannot be opened, folders that cannot be listed
    bool privateModeNotKept = false;
    QStringList archiveProblems;   // why archives were not unpacked, each reason once, in the order met
    const auto noteProblem = [&archiveProblems](ArchiveExtractionError::Kind kind) {
        const QString reason = QString::fromLatin1(ArchiveExtractionError::reason(kind));
        if (!archiveProblems.contains(reason))
            archiveProblems << reason;
    };
    for (const QString& selected : paths) {
        QList<NativePath> work;
        unreadableEntries += collectFiles(selected, work, visited);
        while (!work.isEmpty()) {
            const NativePath file = work.takeLast();
            const Opening opening = openingOf(file);
            if (opening == Opening::specialFile) {
                ++skippedSpecialFiles;
                continue;
            }
            if (opening == Opening::cannotBeOpened) {
                // Skipped as its import or unpacking would skip it, and counted as what it is.
                ++unreadableEntries;
                ++skipped;
                if (!ArchiveExtractor::isArchive(file))
                    ++candidates;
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
                    unreadableEntries += collectFiles(unpacked.extractedFolder, work, visited);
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
    if (unreadableEntries > 0)
        details.insert(QStringLiteral("unreadable_entries"), QString::number(unreadableEntries));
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
        // Anything left out on the way (archive entries, special files, entries that cannot be opened, archives)
        // or copies that could not be made private make the summary a warning.
        const bool leftSomethingOut = skippedArchiveEntries > 0 || skippedSpecialFiles > 0 || unreadableEntries > 0
            || !archiveProblems.isEmpty();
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

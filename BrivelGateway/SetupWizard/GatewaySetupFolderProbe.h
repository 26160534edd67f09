#pragma once

#include <QString>

#include <optional>

// Whether the chosen incoming folder can serve the listener: it is still a folder this user may
// enter and read, and a file can be written in it. Runs on the caller's thread.
namespace GatewaySetupFolderProbe {

inline const QString folderUnavailableMessage =
    QStringLiteral("Could not create or validate a folder permission bookmark.");
inline const QString accessRefusedMessage =
    QStringLiteral("Could not access the selected folder with sandbox permissions.");
inline const QString notWritableMessage =
    QStringLiteral("Selected folder is not writable. Choose a different folder or restore defaults.");
// Every write-probe file's name begins with it.
inline const QString writeProbePrefix = QStringLiteral(".brivel_gateway_write_probe_");

// The outcome of one folder check; all none when no folder is chosen or there is nothing to report.
struct FolderValidationResult {
    std::optional<QString> path = std::nullopt;
    std::optional<QString> bookmarkIssue = std::nullopt;   // the folder is gone or cannot be entered
    std::optional<QString> writeIssue = std::nullopt;      // the write probe failed

    bool operator==(const FolderValidationResult&) const = default;
};

// A folder that does not exist (or is no folder) has folderUnavailableMessage as its bookmark issue;
// one this user may not enter and read, accessRefusedMessage, and is not probed; otherwise a failed
// write probe gives notWritableMessage as the write issue.
FolderValidationResult check(const QString& folder);

// Writes "probe" to a new file named writeProbePrefix and a random UUID in the folder, atomically, and
// removes it again: true only when both succeeded.
bool probeFolderWritable(const QString& folder);

// Whether the folder is still one this user may enter, read and write (nothing is written).
bool isUsableFolder(const QString& folder);

} // namespace GatewaySetupFolderProbe

#pragma once

#include <QString>

#include "BrivelGateway/GatewayError.h"

// Why a file could not be imported into the local store.
class GatewayImportError final : public GatewayError {
public:
    enum class Kind { copyToTemporaryFailed, invalidSourceURL, dicomParseFailed, moveToLocalDirectoryFailed,
                      databaseSaveRejected };

    // diskFull: the failure came with no space left where the file was to be stored.
    explicit GatewayImportError(Kind kind, QString underlying = {}, bool diskFull = false);

    Kind kind() const { return m_kind; }
    // The system's or the database's own text; log it redacted only. Empty for a record refused for
    // want of identifiers.
    const QString& underlying() const { return m_underlying; }
    // Whether the file itself is refused (it is not DICOM, or lacks the identifiers a record needs),
    // so importing it again fails the same way; otherwise the disk or the database failed, which may pass.
    bool refusesTheFile() const;
    bool isDiskFull() const { return m_diskFull; }

    static const char* text(Kind kind);

private:
    Kind m_kind;
    QString m_underlying;
    bool m_diskFull = false;
};

#pragma once

#include <QString>

#include "BrivelGateway/GatewayError.h"

// Why an archive handed to the manual import was not unpacked. Nothing of it is left on disk.
class ArchiveExtractionError final : public GatewayError {
public:
    enum class Kind { unsupportedArchiveType, nestingTooDeep, temporaryFolderFailed, unreadableArchive, writeFailed,
                      entryLimitExceeded, sizeLimitExceeded, compressionRatioExceeded, diskSpaceExceeded, emptyArchive,
                      notAnArchive };

    explicit ArchiveExtractionError(Kind kind, QString underlying = {});

    Kind kind() const { return m_kind; }
    // The archive library's or the system's own text; it may name entries: log it redacted only.
    const QString& underlying() const { return m_underlying; }

    static const char* text(Kind kind);
    // The snake_case key that names the kind in the import's summary event.
    static const char* reason(Kind kind);

private:
    Kind m_kind;
    QString m_underlying;
};

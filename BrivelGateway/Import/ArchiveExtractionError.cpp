#include "BrivelGateway/Import/ArchiveExtractionError.h"

ArchiveExtractionError::ArchiveExtractionError(Kind kind, QString underlying)
    : GatewayError(text(kind)), m_kind(kind), m_underlying(std::move(underlying))
{
}

const char* ArchiveExtractionError::text(Kind kind)
{
    switch (kind) {
    case Kind::unsupportedArchiveType:
        return "Only zip and rar archives can be unpacked.";
    case Kind::nestingTooDeep:
        return "The archive is nested too deeply inside other archives.";
    case Kind::temporaryFolderFailed:
        return "Could not prepare a temporary folder for the archive.";
    case Kind::unreadableArchive:
        return "The archive is damaged or cannot be read.";
    case Kind::writeFailed:
        return "Could not write the archive's contents to the temporary folder.";
    case Kind::entryLimitExceeded:
        return "The archive holds more entries than one import may unpack.";
    case Kind::sizeLimitExceeded:
        return "The archive holds more data than one import may unpack.";
    }
    return "";
}

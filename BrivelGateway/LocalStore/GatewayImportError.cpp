/*
 * Maps each import failure kind to a fixed message and decides whether importing the same file
 * again could succeed.
 */
#include "BrivelGateway/LocalStore/GatewayImportError.h"

GatewayImportError::GatewayImportError(Kind kind, QString underlying, bool diskFull)
    : GatewayError(text(kind)), m_kind(kind), m_underlying(std::move(underlying)), m_diskFull(diskFull)
{
}

bool GatewayImportError::refusesTheFile() const
{
    // A parse failure always refuses the file; a rejected save refuses it only when it carries no
    // underlying text, which marks missing identifiers rather than a database fault.
    return m_kind == Kind::dicomParseFailed || (m_kind == Kind::databaseSaveRejected && m_underlying.isEmpty());
}

const char* GatewayImportError::text(Kind kind)
{
    switch (kind) {
    case Kind::copyToTemporaryFailed:
        return "Could not copy incoming file to a temporary location.";
    case Kind::invalidSourceURL:
        return "Invalid source file URL for import.";
    case Kind::dicomParseFailed:
        return "Could not parse incoming file as DICOM.";
    case Kind::moveToLocalDirectoryFailed:
        return "Could not move imported file to local storage.";
    case Kind::databaseSaveRejected:
        return "DICOM metadata could not be persisted.";
    }
    return "";
}

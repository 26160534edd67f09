/*
 * Gives each kind of archive failure two fixed strings. text() is the user-facing sentence, handed
 * to GatewayError as the exception's message. reason() is the snake_case key for the import's
 * summary event. The library's or system's own detail stays apart in m_underlying, so the message
 * never carries entry names.
 */
#include "BrivelGateway/Import/ArchiveExtractionError.h"

// The message comes from the kind alone. underlying is taken by value and moved in, so a temporary
// passed by the caller is not copied again.
ArchiveExtractionError::ArchiveExtractionError(Kind kind, QString underlying)
    : GatewayError(text(kind)), m_kind(kind), m_underlying(std::move(underlying))
{
}

const char* ArchiveExtractionError::text(Kind kind)
{
    // Without a default label, a compiler can warn when a Kind is added but given no text here;
    // the same holds for reason() below.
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
    case Kind::compressionRatioExceeded:
        return "An entry of the archive unpacks to far more data than it takes up in the archive.";
    case Kind::diskSpaceExceeded:
        return "The archive holds more data than the disk has room for.";
    case Kind::emptyArchive:
        return "The archive is empty.";
    case Kind::notAnArchive:
        return "The file is not a zip or rar archive.";
    }
    // Reached only for a value that is no listed Kind, such as one cast from an integer: the
    // message is then empty.
    return "";
}

const char* ArchiveExtractionError::reason(Kind kind)
{
    switch (kind) {
    case Kind::unsupportedArchiveType:
        return "archive_type_unsupported";
    case Kind::nestingTooDeep:
        return "archive_nested_too_deeply";
    case Kind::temporaryFolderFailed:
        return "temporary_folder_failed";
    case Kind::unreadableArchive:
        return "archive_damaged";
    case Kind::writeFailed:
        return "archive_write_failed";
    case Kind::entryLimitExceeded:
        return "archive_entry_limit_reached";
    case Kind::sizeLimitExceeded:
        return "archive_size_limit_reached";
    case Kind::compressionRatioExceeded:
        return "archive_compression_ratio_exceeded";
    case Kind::diskSpaceExceeded:
        return "not_enough_disk_space";
    case Kind::emptyArchive:
        return "archive_empty";
    case Kind::notAnArchive:
        return "not_an_archive";
    }
    // As in text(), an unlisted value gives an empty key rather than another kind's.
    return "";
}

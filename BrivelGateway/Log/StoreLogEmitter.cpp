/*
 * Builds a GatewayLogEvent from a StoreLogEntry and passes it to the logger it was given. Fresh id
 * and UTC time are stamped on. The association id, the file path and the error leave only as a
 * hash or in redacted form.
 */
#include "BrivelGateway/Log/StoreLogEmitter.h"

#include "BrivelGateway/Log/GatewayLogEvent.h"
#include "BrivelGateway/Log/GatewayLogger.h"
#include "BrivelGateway/Log/GatewayLogging.h"

void StoreLogEmitter::emitEvent(const StoreLogEntry& entry)
{
    GatewayLogEvent event;
    event.eventId = GatewayLogEvent::newEventId();
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.level = entry.level;
    event.category = entry.category;
    event.action = entry.action;
    event.outcome = entry.outcome;
    event.correlationId = entry.correlationId;
    // A blank association id leaves assocHash unset rather than hashing whitespace.
    if (entry.associationId && !entry.associationId->trimmed().isEmpty())
        event.assocHash = GatewayLogger::sha256Hex(entry.associationId);
    event.fileHash = GatewayLogger::fileHash(entry.filePath);
    // An explicit size wins. Otherwise the file is stat'ed now, which gives none when it is
    // already gone.
    event.fileSizeBytes = entry.fileSizeBytes ? entry.fileSizeBytes : GatewayLogger::fileSizeBytes(entry.filePath);
    event.attempt = entry.attempt;
    if (!entry.details.isEmpty())
        event.details = entry.details;
    if (entry.error)
        event.error = GatewayLogError::redacting(entry.error);
    m_logger.log(event);
}

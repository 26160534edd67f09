/*
 * Maps each error kind to the fixed English message passed to GatewayError, and gives empty text
 * for a value outside the three kinds.
 */
#include "BrivelGateway/Updates/GatewayUpdateFeedError.h"

GatewayUpdateFeedError::GatewayUpdateFeedError(Kind kind) : GatewayError(text(kind)), m_kind(kind) {}

const char* GatewayUpdateFeedError::text(Kind kind)
{
    switch (kind) {
    case Kind::addressRefused:
        return "The update feed address is not a secure web address.";
    case Kind::malformedDocument:
        return "The update feed could not be read.";
    case Kind::versionUnreadable:
        return "The update feed names a version that cannot be compared.";
    }
    return "";
}

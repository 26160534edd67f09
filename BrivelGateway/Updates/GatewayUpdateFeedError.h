#pragma once

#include "BrivelGateway/GatewayError.h"

// Why the update feed could not tell the newest release.
class GatewayUpdateFeedError final : public GatewayError {
public:
    enum class Kind {
        addressRefused,       // not a valid https address (plain http only to this computer)
        malformedDocument,    // not the feed's JSON document
        versionUnreadable,    // the feed's or the running version is not dotted decimal numbers
    };

    explicit GatewayUpdateFeedError(Kind kind);

    Kind kind() const { return m_kind; }
    static const char* text(Kind kind);

private:
    Kind m_kind;
};

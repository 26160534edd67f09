#pragma once

#include "BrivelGateway/GatewayError.h"

#include <QString>

// The local database could not be opened, read or saved to. A failed save changed nothing.
class GatewayDatabaseError final : public GatewayError {
public:
    enum class Kind { openFailed, readFailed, saveFailed };

    explicit GatewayDatabaseError(Kind kind, QString underlying = {});

    Kind kind() const { return m_kind; }
    // SQLite's or the system's own text; log it redacted only.
    const QString& underlying() const { return m_underlying; }

    static const char* text(Kind kind);

private:
    Kind m_kind;
    QString m_underlying;
};

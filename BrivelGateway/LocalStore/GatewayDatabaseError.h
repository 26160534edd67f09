#pragma once

#include "BrivelGateway/GatewayError.h"

#include <QString>

// The local database could not be opened, read or saved to. A failed save changed nothing. A
// database found damaged when it is opened is left as it is, for the user to restore or remove.
class GatewayDatabaseError final : public GatewayError {
public:
    enum class Kind { openFailed, readFailed, saveFailed, damaged };

    explicit GatewayDatabaseError(Kind kind, QString underlying = {});
    // The same, for the database file at path: the message names it.
    GatewayDatabaseError(Kind kind, QString underlying, const QString& path);

    Kind kind() const { return m_kind; }
    // SQLite's or the system's own text; log it redacted only.
    const QString& underlying() const { return m_underlying; }

    static const char* text(Kind kind);

private:
    Kind m_kind;
    QString m_underlying;
};

#pragma once

#include <QString>

#include "BrivelGateway/GatewayError.h"

// Why a file could not be imported into the local store.
class GatewayImportError final : public GatewayError {
public:
    enum class Kind { copyToTemporaryFailed, invalidSourceURL, dicomParseFailed, moveToLocalDirectoryFailed,
                      databaseSaveRejected };

    explicit GatewayImportError(Kind kind, QString underlying = {});

    Kind kind() const { return m_kind; }
    // The system's own text for a failed copy; log it redacted only.
    const QString& underlying() const { return m_underlying; }

    static const char* text(Kind kind);

private:
    Kind m_kind;
    QString m_underlying;
};

/*
 * Builds the user-facing message for a database failure from its kind, optionally naming the
 * file's path in parentheses, and keeps the kind and the raw underlying text apart from that
 * message.
 */
#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"

GatewayDatabaseError::GatewayDatabaseError(Kind kind, QString underlying)
    : GatewayError(text(kind)), m_kind(kind), m_underlying(std::move(underlying))
{
}

// For example, damaged with path p gives "The local database is damaged. (p)".
GatewayDatabaseError::GatewayDatabaseError(Kind kind, QString underlying, const QString& path)
    : GatewayError(QString::fromUtf8(text(kind)) + QStringLiteral(" (") + path + QLatin1Char(')')), m_kind(kind),
      m_underlying(std::move(underlying))
{
}

const char* GatewayDatabaseError::text(Kind kind)
{
    switch (kind) {
    case Kind::openFailed:
        return "The local database could not be opened.";
    case Kind::readFailed:
        return "The local database could not be read.";
    case Kind::saveFailed:
        return "The change could not be saved to the local database.";
    case Kind::damaged:
        return "The local database is damaged.";
    }
    return "";
}

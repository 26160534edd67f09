/*
 * Keeps a SHA-256 hash of the last refused token and when it was refused, and compares later
 * tokens with that hash while the refusal lifetime lasts.
 */
#include "BrivelGateway/Upload/StoreUploadRefusedToken.h"

#include <QCryptographicHash>

StoreUploadRefusedToken::StoreUploadRefusedToken(Clock clock) : m_clock(std::move(clock)) {}

void StoreUploadRefusedToken::remember(const QString& token)
{
    m_fingerprint = fingerprint(token);
    m_refusedAt = now();
}

bool StoreUploadRefusedToken::isRefused(const QString& token) const
{
    // False until remember() has run; remembering another token replaces the old one, so only the
    // latest refusal counts.
    return m_fingerprint && *m_fingerprint == fingerprint(token) && now() - m_refusedAt < refusalLifetime;
}

QByteArray StoreUploadRefusedToken::fingerprint(const QString& token)
{
    return QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256);
}

std::chrono::steady_clock::time_point StoreUploadRefusedToken::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

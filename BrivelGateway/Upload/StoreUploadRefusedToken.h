#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// The token the cloud last refused, so that runs do not send it again: a refused token stays refused
// until another one is stored or an hour has passed. Only a fingerprint of the token is kept. On the
// GUI thread.
class StoreUploadRefusedToken {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr std::chrono::hours refusalLifetime{1};

    explicit StoreUploadRefusedToken(Clock clock = {});

    void remember(const QString& token);
    // The same token as the one refused, refused less than an hour ago.
    [[nodiscard]] bool isRefused(const QString& token) const;

private:
    static QByteArray fingerprint(const QString& token);
    std::chrono::steady_clock::time_point now() const;

    Clock m_clock;
    std::optional<QByteArray> m_fingerprint;
    std::chrono::steady_clock::time_point m_refusedAt;
};

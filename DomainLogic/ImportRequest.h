#pragma once

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>
#include <utility>

// The details of a study shared through a magic link of the cloud service.
struct MagicLinkImportRequest {
    qint64 id = 0;
    QString patientName;
    std::optional<QString> phoneNumber;
    std::optional<QDateTime> expireDate;
    QString email;
    std::optional<QString> message;

    bool operator==(const MagicLinkImportRequest&) const = default;
};

// A request to import one item, named by its URL; the URL stays as built, the share may be given later.
// A value: requests are copied, assigned and kept in lists.
class ImportRequest {
public:
    ImportRequest(QUrl url, std::optional<MagicLinkImportRequest> magicLinkItem)
        : magicLinkItem(std::move(magicLinkItem)), m_url(std::move(url))
    {
    }

    const QUrl& url() const { return m_url; }
    std::optional<MagicLinkImportRequest> magicLinkItem;

private:
    QUrl m_url;   // read-only, yet assignable with the whole request
};

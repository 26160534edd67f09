#pragma once

#include <QString>

#include <optional>

// A file shared through a magic link: sent only as a multipart form, never as JSON. message is kept
// but not sent; the form's "Message" carries comment.
struct BrvMagicLinkUploadRequest {
    QString email;
    QString orlunLink;   // the magic link word the share goes through
    std::optional<QString> phoneNumber;
    std::optional<QString> patientName;
    std::optional<QString> message;
    QString fileUrl;     // the absolute path of a local file
    std::optional<QString> comment;
    qint64 numberOfFiles = 0;

    BrvMagicLinkUploadRequest(QString email, QString orlunLink, std::optional<QString> phoneNumber,
                              std::optional<QString> patientName, std::optional<QString> message, QString fileUrl,
                              std::optional<QString> comment, qint64 numberOfFiles)
        : email(std::move(email)), orlunLink(std::move(orlunLink)), phoneNumber(std::move(phoneNumber)),
          patientName(std::move(patientName)), message(std::move(message)), fileUrl(std::move(fileUrl)),
          comment(std::move(comment)), numberOfFiles(numberOfFiles)
    {
    }
    bool operator==(const BrvMagicLinkUploadRequest&) const = default;
};

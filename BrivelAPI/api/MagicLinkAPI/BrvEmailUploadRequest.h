#pragma once

#include <QString>

#include <optional>

// A file shared with a recipient by e-mail: sent only as a multipart form, never as JSON. message is
// kept but not sent; the form's "Message" carries comment.
struct BrvEmailUploadRequest {
    QString email;
    QString recipientEmail;
    std::optional<QString> phoneNumber;
    std::optional<QString> patientName;
    std::optional<QString> message;
    QString fileUrl;   // the absolute path of a local file
    std::optional<QString> comment;
    qint64 numberOfFiles = 0;

    BrvEmailUploadRequest(QString email, QString recipientEmail, std::optional<QString> phoneNumber,
                          std::optional<QString> patientName, std::optional<QString> message, QString fileUrl,
                          std::optional<QString> comment, qint64 numberOfFiles)
        : email(std::move(email)), recipientEmail(std::move(recipientEmail)), phoneNumber(std::move(phoneNumber)),
          patientName(std::move(patientName)), message(std::move(message)), fileUrl(std::move(fileUrl)),
          comment(std::move(comment)), numberOfFiles(numberOfFiles)
    {
    }
    bool operator==(const BrvEmailUploadRequest&) const = default;
};

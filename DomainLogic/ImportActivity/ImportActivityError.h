#pragma once

#include "KorDCMCore/DicomFileValidationCode.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUrl>
#include <QUuid>

#include <optional>

// One problem met by an import or export job.
struct ImportActivityError {
    QDateTime date;   // when it was recorded
    std::optional<QString> referencedInstanceUid;
    std::optional<QString> source;
    std::optional<QString> reason;
    std::optional<QString> filePath;
    std::optional<DicomFileValidationCode> validationErrorCode;

    // date is now; filePath is the URL's path (none without a URL).
    static ImportActivityError make(std::optional<QString> referencedInstanceUid, std::optional<QString> source,
                                    std::optional<QString> reason, const std::optional<QUrl>& url,
                                    std::optional<DicomFileValidationCode> validationErrorCode,
                                    const QDateTime& now = QDateTime::currentDateTimeUtc());

    // The error's identity in a list: drawn once when the error is made or read, kept by its copies,
    // never stored.
    QString id() const { return m_id; }

    // "date" always, the other keys only when present; throws JsonDecodingError.
    QJsonObject toJson() const;
    static ImportActivityError fromJson(const QJsonObject& json);

    // The six fields above; the id takes no part.
    bool operator==(const ImportActivityError& other) const;

private:
    QString m_id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
};

size_t qHash(const ImportActivityError& error, size_t seed = 0);

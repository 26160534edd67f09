/*
 * Holds the study behind a share, decoded and encoded through BrvJsonRecord by the key list in
 * jsonFields, with both dates as QDateTime values instead of raw text. The defaulted equality
 * compares all eight members.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// The study of a share. Its dates are the service's whole-second UTC texts ("...T10:20:30Z").
struct BrvSharedStudyInfoResponse {
    std::optional<QString> patientName;
    std::optional<QString> patientId;
    // The key is studyInstanceUid with a lower-case d, unlike studyInstanceUID in
    // BrvShareStudyRequest; each spelling goes to the wire exactly as written.
    QString studyInstanceUid;
    std::optional<QDateTime> patientBirthDate;
    std::optional<QString> accessionNumber;
    std::optional<QDateTime> studyDate;
    qint64 numberOfSeries = 0;
    qint64 numberOfImages = 0;

    static auto jsonFields()
    {
        using R = BrvSharedStudyInfoResponse;
        return std::tuple{BrvJsonField("patientName", &R::patientName),
                          BrvJsonField("patientId", &R::patientId),
                          BrvJsonField("studyInstanceUid", &R::studyInstanceUid),
                          BrvJsonField("patientBirthDate", &R::patientBirthDate),
                          BrvJsonField("accessionNumber", &R::accessionNumber),
                          BrvJsonField("studyDate", &R::studyDate),
                          BrvJsonField("numberOfSeries", &R::numberOfSeries),
                          BrvJsonField("numberOfImages", &R::numberOfImages)};
    }
    static BrvSharedStudyInfoResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSharedStudyInfoResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvSharedStudyInfoResponse&) const = default;
};

// Declared at namespace scope beside the struct, where Qt's hashed containers find it by
// argument-dependent lookup.
size_t qHash(const BrvSharedStudyInfoResponse& study, size_t seed = 0);

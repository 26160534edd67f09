/*
 * Describes one study inside a share, whose one required text is studyInstanceUid, along with
 * descriptive text from the server and the files belonging to that study alone. jsonFields maps
 * each of its 17 members to a key of the same name, and fromJson and toJson go through
 * BrvJsonRecord with that table.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvFileResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One study inside a magic-link share. Dates and times are the server's texts, never parsed.
struct BrvMagicLinkEventStudyResponse {
    // The only text member that is not optional; every other descriptive string may be absent.
    QString studyInstanceUid;
    std::optional<QString> patientId;
    std::optional<QString> studyId;
    std::optional<QString> studyName;
    std::optional<QString> patientName;
    std::optional<QString> institutionName;
    std::optional<QString> referringPhysicianName;
    std::optional<QString> modality;
    std::optional<QString> accessionNumber;
    // Carried as plain text; nothing here re-decodes the other strings according to it.
    std::optional<QString> specificCharacterSet;
    // Date, time and timezoneOffsetFromUtc stay separate texts; nothing here combines them into
    // one moment.
    std::optional<QString> studyDate;
    std::optional<QString> studyTime;
    qint64 instanceAvailability = 0;   // the server's code, passed through
    std::optional<QString> timezoneOffsetFromUtc;
    std::optional<QString> patientBirthDate;
    std::optional<QString> patientSex;
    // Files of this study only, apart from the share-level sharedFiles list of the full share
    // record.
    QList<BrvFileResponse> sharedStudyItemFiles;

    static auto jsonFields()
    {
        using R = BrvMagicLinkEventStudyResponse;
        return std::tuple{BrvJsonField("studyInstanceUid", &R::studyInstanceUid),
                          BrvJsonField("patientId", &R::patientId),
                          BrvJsonField("studyId", &R::studyId),
                          BrvJsonField("studyName", &R::studyName),
                          BrvJsonField("patientName", &R::patientName),
                          BrvJsonField("institutionName", &R::institutionName),
                          BrvJsonField("referringPhysicianName", &R::referringPhysicianName),
                          BrvJsonField("modality", &R::modality),
                          BrvJsonField("accessionNumber", &R::accessionNumber),
                          BrvJsonField("specificCharacterSet", &R::specificCharacterSet),
                          BrvJsonField("studyDate", &R::studyDate),
                          BrvJsonField("studyTime", &R::studyTime),
                          BrvJsonField("instanceAvailability", &R::instanceAvailability),
                          BrvJsonField("timezoneOffsetFromUtc", &R::timezoneOffsetFromUtc),
                          BrvJsonField("patientBirthDate", &R::patientBirthDate),
                          BrvJsonField("patientSex", &R::patientSex),
                          BrvJsonField("sharedStudyItemFiles", &R::sharedStudyItemFiles)};
    }
    static BrvMagicLinkEventStudyResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMagicLinkEventStudyResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};

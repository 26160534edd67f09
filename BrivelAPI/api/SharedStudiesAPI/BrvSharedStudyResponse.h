/*
 * Holds one share record as the shared-studies calls return it, converted to and from JSON through
 * the key table in jsonFields, where every key matches its member's name. The institution name and
 * the three deletion details are optional; the nested study is a record of its own. Equality and
 * the qHash declared below both cover all twelve members, so equal shares hash alike in Qt
 * containers.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/SharedStudiesAPI/BrvSharedStudyInfoResponse.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>

#include <optional>

// One share of a study with a person, identified by id. Its dates are the service's whole-second
// UTC texts; hasExpired is the server's word, never compared with the clock.
struct BrvSharedStudyResponse {
    // Zero only until a reply has been decoded into the record.
    qint64 id = 0;
    std::optional<QString> institutionName;
    QString email;
    QString createdBy;
    QDateTime createdDate;
    QDateTime updatedDate;
    std::optional<qint64> deletedById;
    std::optional<QString> deletedBy;
    std::optional<QDateTime> deletedDate;
    bool hasExpired = false;
    QDateTime expireDate;
    BrvSharedStudyInfoResponse study;

    static auto jsonFields()
    {
        using R = BrvSharedStudyResponse;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("institutionName", &R::institutionName),
                          BrvJsonField("email", &R::email),
                          BrvJsonField("createdBy", &R::createdBy),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("deletedById", &R::deletedById),
                          BrvJsonField("deletedBy", &R::deletedBy),
                          BrvJsonField("deletedDate", &R::deletedDate),
                          BrvJsonField("hasExpired", &R::hasExpired),
                          BrvJsonField("expireDate", &R::expireDate),
                          BrvJsonField("study", &R::study)};
    }
    static BrvSharedStudyResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvSharedStudyResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Compares all twelve members, the nested study by its own equality.
    bool operator==(const BrvSharedStudyResponse&) const = default;
};

// Defined in the matching source file; the default seed allows a one-argument call.
size_t qHash(const BrvSharedStudyResponse& share, size_t seed = 0);

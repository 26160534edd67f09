#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a study search looks for, by plain field names; an absent field does not restrict the search.
struct BrvQidoQueryRequest {
    std::optional<QString> patientName;
    std::optional<QString> patientId;
    std::optional<QString> accessionNumber;
    std::optional<QString> studyDescription;
    std::optional<QString> referringPhysician;
    std::optional<QString> institutionName;
    std::optional<QString> patientBirthDate;   // eight digits, YYYYMMDD
    std::optional<QString> studyDate;          // eight digits, YYYYMMDD
    std::optional<QString> modalitiesInStudy;

    BrvQidoQueryRequest() = default;
    // A given patient name gets the wildcard "*" appended, so that it matches as a prefix; every other
    // value is kept as given.
    BrvQidoQueryRequest(std::optional<QString> patientName, std::optional<QString> patientId,
                        std::optional<QString> accessionNumber, std::optional<QString> studyDescription,
                        std::optional<QString> referringPhysician, std::optional<QString> institutionName,
                        std::optional<QString> patientBirthDate, std::optional<QString> studyDate,
                        std::optional<QString> modalitiesInStudy);

    // Keys are the field names; a missing or null key is an absent field, a non-text fails
    // (JsonDecodingError). Values are read as they are: no wildcard is added.
    static BrvQidoQueryRequest fromJson(const QJsonObject& json);
    QJsonObject toJson() const;   // absent fields write no key
    bool operator==(const BrvQidoQueryRequest&) const = default;
};

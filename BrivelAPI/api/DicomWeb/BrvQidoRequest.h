#pragma once

#include "BrivelAPI/api/DicomWeb/BrvQidoQueryRequest.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The parameters of a QIDO-RS search: the attributes to return besides the defaults, the matching
// keys under their DICOM tags, and fuzzy matching of person names.
struct BrvQidoRequest {
    QStringList includefield;                       // "includefield"
    std::optional<QString> patientName;             // "00100010"
    std::optional<QString> patientId;               // "00100020"
    std::optional<QString> accessionNumber;         // "00080050"
    std::optional<QString> studyDescription;        // "00081030"
    std::optional<QString> referringPhysicianName;  // "00080090"
    std::optional<QString> institutionName;         // "00080080"
    std::optional<QString> patientBirthDate;        // "00100030"
    std::optional<QString> studyDate;               // "00080020"
    std::optional<QString> modalitiesInStudy;       // "00080061"
    bool fuzzymatching = true;                      // "fuzzymatching"

    BrvQidoRequest() = default;
    // The include list as given and the query's values unchanged (a present empty text stays present).
    BrvQidoRequest(QStringList includefield, const BrvQidoQueryRequest& query);

    // "includefield" (a list of texts) and "fuzzymatching" (a boolean) are required; a missing or null
    // tag key is an absent field. Throws JsonDecodingError.
    static BrvQidoRequest fromJson(const QJsonObject& json);
    // "includefield" always (also empty), each present tag key, and "fuzzymatching".
    QJsonObject toJson() const;
    bool operator==(const BrvQidoRequest&) const = default;
};

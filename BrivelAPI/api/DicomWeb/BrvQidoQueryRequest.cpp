/*
 * Converts study-search filters between the struct and JSON keyed by plain field names. One table
 * pairs each key with a member pointer, and both fromJson and toJson loop over it, so a member
 * left out of the table is neither read nor written. Only the constructor appends the patient-name
 * wildcard; fromJson fills members directly and keeps values as read.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoQueryRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <array>
#include <utility>

namespace {

using QueryField = std::optional<QString> BrvQidoQueryRequest::*;

// The size 9 must equal the number of entries. Fewer entries still compile but leave null member
// pointers that both loops would dereference.
const std::array<std::pair<const char*, QueryField>, 9>& fields()
{
    static const std::array<std::pair<const char*, QueryField>, 9> table{{
        {"patientName", &BrvQidoQueryRequest::patientName},
        {"patientId", &BrvQidoQueryRequest::patientId},
        {"accessionNumber", &BrvQidoQueryRequest::accessionNumber},
        {"studyDescription", &BrvQidoQueryRequest::studyDescription},
        {"referringPhysician", &BrvQidoQueryRequest::referringPhysician},
        {"institutionName", &BrvQidoQueryRequest::institutionName},
        {"patientBirthDate", &BrvQidoQueryRequest::patientBirthDate},
        {"studyDate", &BrvQidoQueryRequest::studyDate},
        {"modalitiesInStudy", &BrvQidoQueryRequest::modalitiesInStudy},
    }};
    return table;
}

} // namespace

BrvQidoQueryRequest::BrvQidoQueryRequest(std::optional<QString> patientName, std::optional<QString> patientId,
                                         std::optional<QString> accessionNumber, std::optional<QString> studyDescription,
                                         std::optional<QString> referringPhysician, std::optional<QString> institutionName,
                                         std::optional<QString> patientBirthDate, std::optional<QString> studyDate,
                                         std::optional<QString> modalitiesInStudy)
    : patientName(patientName ? std::optional<QString>(*patientName + QLatin1Char('*')) : std::nullopt),
      patientId(std::move(patientId)),
      accessionNumber(std::move(accessionNumber)),
      studyDescription(std::move(studyDescription)),
      referringPhysician(std::move(referringPhysician)),
      institutionName(std::move(institutionName)),
      patientBirthDate(std::move(patientBirthDate)),
      studyDate(std::move(studyDate)),
      modalitiesInStudy(std::move(modalitiesInStudy))
{
}

BrvQidoQueryRequest BrvQidoQueryRequest::fromJson(const QJsonObject& json)
{
    BrvQidoQueryRequest request;
    for (const auto& [key, field] : fields())
        request.*field = JsonCoding::decode<std::optional<QString>>(json.value(QLatin1String(key)));
    return request;
}

QJsonObject BrvQidoQueryRequest::toJson() const
{
    QJsonObject json;
    for (const auto& [key, field] : fields()) {
        // Absent members write no key at all rather than null, so an absent filter stays absent
        // after a round trip through fromJson.
        if (this->*field)
            json.insert(QLatin1String(key), *(this->*field));
    }
    return json;
}

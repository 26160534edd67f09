/*
 * Holds a QIDO search in the form sent as query parameters: the include list, study filters keyed
 * by DICOM tag text, and the fuzzymatching flag. The constructor copies the filters from
 * BrvQidoQueryRequest and maps referringPhysician to referringPhysicianName. toJson and fromJson
 * share one table of tag keys and member pointers.
 */
#include "BrivelAPI/api/DicomWeb/BrvQidoRequest.h"

#include "KorUtils/PropertyWrappers/JsonCoding.h"

#include <array>
#include <utility>

namespace {

using Field = std::optional<QString> BrvQidoRequest::*;

const QString includefieldKey = QStringLiteral("includefield");
const QString fuzzymatchingKey = QStringLiteral("fuzzymatching");

// These keys are typed out rather than taken from BrvDicomTag, and each must be the tag text of
// its member. The institution-name and modalities-in-study keys have no BrvDicomTag case. The size
// 9 must match the entry count.
const std::array<std::pair<const char*, Field>, 9>& tagFields()
{
    static const std::array<std::pair<const char*, Field>, 9> table{{
        {"00100010", &BrvQidoRequest::patientName},
        {"00100020", &BrvQidoRequest::patientId},
        {"00080050", &BrvQidoRequest::accessionNumber},
        {"00081030", &BrvQidoRequest::studyDescription},
        {"00080090", &BrvQidoRequest::referringPhysicianName},
        {"00080080", &BrvQidoRequest::institutionName},
        {"00100030", &BrvQidoRequest::patientBirthDate},
        {"00080020", &BrvQidoRequest::studyDate},
        {"00080061", &BrvQidoRequest::modalitiesInStudy},
    }};
    return table;
}

} // namespace

BrvQidoRequest::BrvQidoRequest(QStringList includefield, const BrvQidoQueryRequest& query)
    : includefield(std::move(includefield)),
      patientName(query.patientName),
      patientId(query.patientId),
      accessionNumber(query.accessionNumber),
      studyDescription(query.studyDescription),
      referringPhysicianName(query.referringPhysician),
      institutionName(query.institutionName),
      patientBirthDate(query.patientBirthDate),
      studyDate(query.studyDate),
      modalitiesInStudy(query.modalitiesInStudy)
{
}

BrvQidoRequest BrvQidoRequest::fromJson(const QJsonObject& json)
{
    BrvQidoRequest request;
    // Unlike the tag filters, includefield and fuzzymatching are decoded as non-optional types.
    request.includefield = JsonCoding::decode<QList<QString>>(json.value(includefieldKey));
    for (const auto& [key, field] : tagFields())
        request.*field = JsonCoding::decode<std::optional<QString>>(json.value(QLatin1String(key)));
    request.fuzzymatching = JsonCoding::decode<bool>(json.value(fuzzymatchingKey));
    return request;
}

QJsonObject BrvQidoRequest::toJson() const
{
    // includefield is written first and always, even when empty. fuzzymatching is written last,
    // also always.
    QJsonObject json{{includefieldKey, JsonCoding::encode(QList<QString>(includefield))}};
    for (const auto& [key, field] : tagFields()) {
        if (this->*field)
            json.insert(QLatin1String(key), *(this->*field));
    }
    json.insert(fuzzymatchingKey, fuzzymatching);
    return json;
}

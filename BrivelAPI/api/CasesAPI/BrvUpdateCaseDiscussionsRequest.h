/*
 * Body of BrvCasesAPI::updateDiscussions: eight optional texts, each mapped to a JSON key of the
 * same name through jsonFields and encoded by BrvJsonRecord. It can be built two ways. The default
 * constructor leaves all eight unset, while the other constructor requires findings, dx and
 * diagnosis and fills the rest only when they are passed. Equality compares all eight fields.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The new discussion section of a teaching case, sent as given: the first three texts always,
// the others when given.
struct BrvUpdateCaseDiscussionsRequest {
    std::optional<QString> findings;
    std::optional<QString> dx;
    std::optional<QString> diagnosis;
    std::optional<QString> pathophysiology;
    std::optional<QString> epidemiology;
    std::optional<QString> clinicalRepresentation;
    std::optional<QString> imagingFeatures;
    std::optional<QString> treatments;

    BrvUpdateCaseDiscussionsRequest() = default;
    // For example, passing {"f", "", "d"} sets dx to an empty string rather than nullopt, while
    // the five later fields stay nullopt.
    BrvUpdateCaseDiscussionsRequest(QString findings, QString dx, QString diagnosis,
                                    std::optional<QString> pathophysiology = std::nullopt,
                                    std::optional<QString> epidemiology = std::nullopt,
                                    std::optional<QString> clinicalRepresentation = std::nullopt,
                                    std::optional<QString> imagingFeatures = std::nullopt,
                                    std::optional<QString> treatments = std::nullopt)
        : findings(std::move(findings)),
          dx(std::move(dx)),
          diagnosis(std::move(diagnosis)),
          pathophysiology(std::move(pathophysiology)),
          epidemiology(std::move(epidemiology)),
          clinicalRepresentation(std::move(clinicalRepresentation)),
          imagingFeatures(std::move(imagingFeatures)),
          treatments(std::move(treatments))
    {
    }

    // Key order follows member order. A new member needs an entry here too, or it is left out of
    // the field list that toJson and fromJson use.
    static auto jsonFields()
    {
        using R = BrvUpdateCaseDiscussionsRequest;
        return std::tuple{BrvJsonField("findings", &R::findings),
                          BrvJsonField("dx", &R::dx),
                          BrvJsonField("diagnosis", &R::diagnosis),
                          BrvJsonField("pathophysiology", &R::pathophysiology),
                          BrvJsonField("epidemiology", &R::epidemiology),
                          BrvJsonField("clinicalRepresentation", &R::clinicalRepresentation),
                          BrvJsonField("imagingFeatures", &R::imagingFeatures),
                          BrvJsonField("treatments", &R::treatments)};
    }
    static BrvUpdateCaseDiscussionsRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUpdateCaseDiscussionsRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUpdateCaseDiscussionsRequest&) const = default;
};

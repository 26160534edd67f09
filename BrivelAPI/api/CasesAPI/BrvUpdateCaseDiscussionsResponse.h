/*
 * Holds the discussion texts of a teaching case as eight optional strings and maps them to and
 * from JSON through the shared record coder. jsonFields pairs each JSON key with a member pointer,
 * and decode and encode both walk that tuple. A member added without an entry there is neither
 * read nor written.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// The discussion section of a teaching case: eight free texts, each maybe absent.
struct BrvUpdateCaseDiscussionsResponse {
    std::optional<QString> findings;
    std::optional<QString> dx;
    std::optional<QString> diagnosis;
    std::optional<QString> pathophysiology;
    std::optional<QString> epidemiology;
    std::optional<QString> clinicalRepresentation;
    std::optional<QString> imagingFeatures;
    std::optional<QString> treatments;

    // Each key string is the exact JSON key read and written. "dx" and "diagnosis" are separate
    // keys with separate members.
    static auto jsonFields()
    {
        using R = BrvUpdateCaseDiscussionsResponse;
        return std::tuple{BrvJsonField("findings", &R::findings),
                          BrvJsonField("dx", &R::dx),
                          BrvJsonField("diagnosis", &R::diagnosis),
                          BrvJsonField("pathophysiology", &R::pathophysiology),
                          BrvJsonField("epidemiology", &R::epidemiology),
                          BrvJsonField("clinicalRepresentation", &R::clinicalRepresentation),
                          BrvJsonField("imagingFeatures", &R::imagingFeatures),
                          BrvJsonField("treatments", &R::treatments)};
    }
    static BrvUpdateCaseDiscussionsResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvUpdateCaseDiscussionsResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvUpdateCaseDiscussionsResponse&) const = default;
};

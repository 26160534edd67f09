/*
 * Names one stored instance by its study, series and SOP instance UIDs. It maps to and from a JSON
 * object through the shared record codec, with each key spelled like its member.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QJsonObject>
#include <QString>

// One stored instance, named by its study, series and SOP instance UIDs.
struct BrvWadoInstanceRequest {
    QString studyInstanceUID;
    QString seriesInstanceUID;
    QString sopInstanceUID;

    // decode and encode both read this one key list, so renaming a key here changes the JSON in
    // both directions.
    static auto jsonFields()
    {
        using R = BrvWadoInstanceRequest;
        return std::tuple{BrvJsonField("studyInstanceUID", &R::studyInstanceUID),
                          BrvJsonField("seriesInstanceUID", &R::seriesInstanceUID),
                          BrvJsonField("sopInstanceUID", &R::sopInstanceUID)};
    }
    static BrvWadoInstanceRequest fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvWadoInstanceRequest>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvWadoInstanceRequest&) const = default;
};

/*
 * Holds one stored file's id, name, size and path, and maps them to JSON keys of the same names.
 * It also supplies a qHash, so the type can key a QSet or QHash.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"

#include <QHashFunctions>
#include <QJsonObject>
#include <QString>

// One stored file of a sharing event.
struct BrvFileResponse {
    QString id;
    QString name;
    qint64 sizeKb = 0;
    QString path;

    static auto jsonFields()
    {
        using R = BrvFileResponse;
        return std::tuple{BrvJsonField("id", &R::id), BrvJsonField("name", &R::name),
                          BrvJsonField("sizeKb", &R::sizeKb), BrvJsonField("path", &R::path)};
    }
    static BrvFileResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvFileResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvFileResponse&) const = default;
};

inline size_t qHash(const BrvFileResponse& file, size_t seed = 0)
{
    // Hashes exactly the four members that operator== compares, so equal files hash alike.
    return qHashMulti(seed, file.id, file.name, file.sizeKb, file.path);
}

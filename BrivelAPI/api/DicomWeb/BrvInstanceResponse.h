#pragma once

#include <QHashFunctions>
#include <QString>

// One instance found by an instance search; a missing attribute is the empty text.
struct BrvInstanceResponse {
    QString sopInstanceUID;
    QString seriesInstanceUID;
    QString studyInstanceUID;

    const QString& id() const { return sopInstanceUID; }
    bool operator==(const BrvInstanceResponse&) const = default;
    friend size_t qHash(const BrvInstanceResponse& instance, size_t seed = 0)
    {
        return qHashMulti(seed, instance.sopInstanceUID, instance.seriesInstanceUID, instance.studyInstanceUID);
    }
};

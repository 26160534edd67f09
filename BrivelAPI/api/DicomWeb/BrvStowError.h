#pragma once

#include "BrivelAPI/api/DicomWeb/BrvDcmAttribute.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// One item of a STOW failure report: the instances refused, why, and the service's message.
struct BrvStowError {
    BrvDcmAttribute<QList<QString>> message;                 // "00091097", the service's private message
    BrvDcmAttribute<QList<qint64>> errorCode;                // "00081197", Failure Reason
    BrvDcmAttribute<QList<QString>> referencedInstanceUid;   // "00081155", Referenced SOP Instance UID

    // All three keys are required. Throws JsonDecodingError.
    static BrvStowError fromJson(const QJsonObject& json);
    QJsonObject toJson() const;
    bool operator==(const BrvStowError&) const = default;
};

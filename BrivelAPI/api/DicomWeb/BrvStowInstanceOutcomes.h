#pragma once

#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

class BrvHttpClientError;

// What a STOW reply says about each instance sent with it, read as DICOMweb defines the reply: the
// Referenced SOP Sequence (0008,1199) lists the instances stored, the Failed SOP Sequence (0008,1198)
// those refused. An instance counts as stored only when the reply says so, since a local copy may be
// deleted once it is stored. Instances are matched by their plain SOP Instance UID.
struct BrvStowInstanceOutcomes {
    enum class Outcome {
        stored,      // the service keeps it
        failed,      // the service refused it
        notStored,   // the reply does not say it was stored: send it again later
    };

    QStringList storedSopInstanceUids;   // the 0008,1155 values of the items of 0008,1199
    QStringList failedSopInstanceUids;   // the 0008,1155 values of the items of 0008,1198
    bool unlistedAreStored = false;      // a success reply without 0008,1199 stored what it does not list as failed
    QMap<QString, qint64> failureReasons = {};   // Failure Reason (0008,1197) of the failed items, by their UID

    [[nodiscard]] Outcome outcome(const QString& sopInstanceUid) const;

    // A reply the upload returned (200 to 299). Without a Referenced SOP Sequence every instance not
    // listed as failed was stored; with one, only those it lists.
    static BrvStowInstanceOutcomes ofSuccessReply(const QJsonObject& reply);
    // The body of a refused reply (400, 409 and the like): only the instances it lists as stored were.
    static BrvStowInstanceOutcomes ofFailureReply(const QJsonObject& reply);
    // A refused upload that threw the client's error: what its reply body lists; nothing stored when
    // it had no reply or no body of this kind.
    static BrvStowInstanceOutcomes ofRefusedReply(const BrvHttpClientError& error);

    bool operator==(const BrvStowInstanceOutcomes&) const = default;
};

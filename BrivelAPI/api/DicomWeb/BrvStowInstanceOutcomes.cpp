#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

const QString referencedSopSequenceKey = QStringLiteral("00081199");
const QString failedSopSequenceKey = QStringLiteral("00081198");
const QString referencedSopInstanceUidKey = QStringLiteral("00081155");
const QString failureReasonKey = QStringLiteral("00081197");

// A UID as DICOM may pad it (a trailing space or NUL) compares without the padding.
QString plainUid(const QString& uid)
{
    qsizetype end = uid.size();
    while (end > 0 && (uid.at(end - 1) == QLatin1Char(' ') || uid.at(end - 1) == QChar(0)))
        --end;
    return uid.left(end).trimmed();
}

QJsonArray values(const QJsonValue& attribute)
{
    return attribute.toObject().value(QStringLiteral("Value")).toArray();
}

// Every SOP Instance UID named by the items of a sequence; items or values of another shape are skipped.
QStringList instanceUids(const QJsonObject& reply, const QString& sequenceKey)
{
    QStringList uids;
    for (const QJsonValue& item : values(reply.value(sequenceKey))) {
        for (const QJsonValue& uid : values(item.toObject().value(referencedSopInstanceUidKey))) {
            if (uid.isString() && !plainUid(uid.toString()).isEmpty())
                uids << plainUid(uid.toString());
        }
    }
    return uids;
}

// The Failure Reason of each failed item, by the UIDs it names; items without a number give none.
QMap<QString, qint64> failureReasons(const QJsonObject& reply)
{
    QMap<QString, qint64> reasons;
    for (const QJsonValue& item : values(reply.value(failedSopSequenceKey))) {
        const QJsonArray reason = values(item.toObject().value(failureReasonKey));
        if (reason.isEmpty() || !reason.first().isDouble())
            continue;
        for (const QJsonValue& uid : values(item.toObject().value(referencedSopInstanceUidKey))) {
            if (uid.isString() && !plainUid(uid.toString()).isEmpty())
                reasons.insert(plainUid(uid.toString()), reason.first().toInteger());
        }
    }
    return reasons;
}

BrvStowInstanceOutcomes read(const QJsonObject& reply, bool unlistedAreStored)
{
    return {instanceUids(reply, referencedSopSequenceKey), instanceUids(reply, failedSopSequenceKey), unlistedAreStored,
            failureReasons(reply)};
}

} // namespace

BrvStowInstanceOutcomes::Outcome BrvStowInstanceOutcomes::outcome(const QString& sopInstanceUid) const
{
    const QString uid = plainUid(sopInstanceUid);
    // Named in both lists: refused is the answer that keeps the local copy.
    if (failedSopInstanceUids.contains(uid))
        return Outcome::failed;
    if (storedSopInstanceUids.contains(uid) || unlistedAreStored)
        return Outcome::stored;
    return Outcome::notStored;
}

BrvStowInstanceOutcomes BrvStowInstanceOutcomes::ofSuccessReply(const QJsonObject& reply)
{
    return read(reply, !reply.contains(referencedSopSequenceKey));
}

BrvStowInstanceOutcomes BrvStowInstanceOutcomes::ofFailureReply(const QJsonObject& reply)
{
    return read(reply, false);
}

BrvStowInstanceOutcomes BrvStowInstanceOutcomes::ofRefusedReply(const BrvHttpClientError& error)
{
    return ofFailureReply(QJsonDocument::fromJson(error.replyBody().value_or(QByteArray())).object());
}

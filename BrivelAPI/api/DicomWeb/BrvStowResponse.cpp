/*
 * Carries a refused STOW reply as an error, decoding its Failed SOP Sequence and keeping the whole
 * reply for instance outcomes.
 */
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"

#include "KorUtils/KorUtilsError.h"


namespace {

const QString failedSopSequenceTag = QStringLiteral("00081198");

} // namespace

BrvStowResponse::BrvStowResponse(BrvDcmAttribute<QList<BrvStowError>> failedSopSequence)
    : BrvError(""), failedSopSequence(std::move(failedSopSequence))
{
}

BrvStowResponse BrvStowResponse::fromJson(const QJsonObject& json)
{
    BrvStowResponse report(JsonCoding::decode<BrvDcmAttribute<QList<BrvStowError>>>(json.value(failedSopSequenceTag)));
    // Keeps sequences this type does not decode, such as the Referenced SOP Sequence, for
    // instanceOutcomes.
    report.m_reply = json;
    return report;
}

std::optional<BrvStowResponse> BrvStowResponse::decode(const QByteArray& body)
{
    try {
        return JsonCoding::decode<BrvStowResponse>(JsonCoding::fromFragment(body));
    } catch (const KorUtilsError&) {
        return std::nullopt;
    }
}

QJsonObject BrvStowResponse::toJson() const
{
    return {{failedSopSequenceTag, failedSopSequence.toJson()}};
}

BrvStowInstanceOutcomes BrvStowResponse::instanceOutcomes() const
{
    // A report built from its sequence alone has an empty reply, so its own JSON stands in.
    return BrvStowInstanceOutcomes::ofFailureReply(m_reply.isEmpty() ? toJson() : m_reply);
}

#pragma once

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/DicomWeb/BrvDcmAttribute.h"
#include "BrivelAPI/api/DicomWeb/BrvStowError.h"
#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <optional>

// The failure report of a refused STOW reply, in DICOM JSON: the Failed SOP Sequence (0008,1198)
// with one item per refused group of instances. Thrown by the uploads when a failed reply's body
// decodes as one, whatever the status. It carries no text of its own.
class BrvStowResponse final : public BrvError {
public:
    explicit BrvStowResponse(BrvDcmAttribute<QList<BrvStowError>> failedSopSequence);

    BrvDcmAttribute<QList<BrvStowError>> failedSopSequence;   // "00081198"

    // Strict: "00081198" with "vr" and a "Value" list of complete items; other keys are ignored (but
    // kept for instanceOutcomes()). Throws JsonDecodingError.
    static BrvStowResponse fromJson(const QJsonObject& json);
    // The report in a reply body, or none when the body is not one.
    static std::optional<BrvStowResponse> decode(const QByteArray& body);
    QJsonObject toJson() const;

    // What the whole reply says about each instance: only the instances it lists as stored were.
    [[nodiscard]] BrvStowInstanceOutcomes instanceOutcomes() const;
    // The HTTP status of the reply, when the uploads kept it.
    const std::optional<int>& statusCode() const { return m_statusCode; }
    void setStatusCode(std::optional<int> statusCode) { m_statusCode = statusCode; }

private:
    QJsonObject m_reply;
    std::optional<int> m_statusCode;
};

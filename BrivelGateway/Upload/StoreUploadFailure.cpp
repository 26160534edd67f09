/*
 * Classifies a caught upload error into an UploadFailure. The exception is rethrown and matched by
 * type, and its HTTP status, cloud error code and per-instance outcomes are copied. A FailureKind
 * is then chosen from the status first and from the reply second. stopReason and
 * leavesFilesWaiting read that kind to tell whether the run must stop and whether files stay
 * waiting, and details turns it into log text.
 */
#include "BrivelGateway/Upload/StoreUploadFailure.h"

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QStringList>

#include <algorithm>

namespace StoreUpload {

namespace {

using UploadTransportFailure = BrvHttpClientError::TransportFailure;

// The kind a status decides by itself.
std::optional<FailureKind> kindOfStatus(const std::optional<int>& status)
{
    // Only 401, 409 and 500 to 599 decide a kind; for example, 400 or no status gives none.
    if (!status)
        return std::nullopt;
    if (*status == 401)
        return FailureKind::authenticationRefused;
    if (*status == 409)
        return FailureKind::refusedForContent;
    if (*status >= 500 && *status <= 599)
        return FailureKind::unreachable;
    return std::nullopt;
}

// A refusal that names refused instances is about their content.
FailureKind kindOfReply(const std::optional<int>& status, const BrvStowInstanceOutcomes& instances)
{
    // The status wins: a 409 without failed UIDs is still refusedForContent, and a 400 is
    // refusedForContent only when failed UIDs are listed, otherwise requestFailed.
    if (const std::optional<FailureKind> kind = kindOfStatus(status))
        return *kind;
    return instances.failedSopInstanceUids.isEmpty() ? FailureKind::requestFailed : FailureKind::refusedForContent;
}

std::optional<qint64> errorCodeIn(const std::optional<QByteArray>& body)
{
    // A missing or non-JSON body yields an empty object, so no code is found.
    const QJsonObject reply = QJsonDocument::fromJson(body.value_or(QByteArray())).object();
    const QJsonValue code = reply.value(QStringLiteral("errorCode"));
    // QJsonValue holds every JSON number as a double; a code sent as a string gives none.
    if (!code.isDouble())
        return std::nullopt;
    return code.toInteger();
}

UploadFailure ofClientError(const BrvHttpClientError& error)
{
    UploadFailure failure;
    failure.httpStatus = error.responseCode();
    failure.cloudErrorCode = errorCodeIn(error.replyBody());
    failure.instances = BrvStowInstanceOutcomes::ofRefusedReply(error);
    // An explicit cancellation is checked first, then trust and transport failures, and only then
    // the reply.
    if (error.kind() == BrvHttpClientError::Kind::explicitlyCancelled)
        failure.kind = FailureKind::cancelled;
    else if (error.kind() == BrvHttpClientError::Kind::serverTrustFailed ||
             (error.kind() == BrvHttpClientError::Kind::sessionTaskFailed &&
              error.transportFailure() != UploadTransportFailure::none))
        failure.kind = FailureKind::unreachable;   // also when the connection broke in the middle of a reply
    else
        failure.kind = kindOfReply(failure.httpStatus, failure.instances);
    return failure;
}

} // namespace

UploadFailure UploadFailure::of(const std::exception_ptr& error)
{
    UploadFailure failure;
    // A null pointer returns the default-constructed failure unchanged.
    if (!error)
        return failure;
    // Rethrowing lets the first catch clause whose type matches decide the failure.
    try {
        std::rethrow_exception(error);
    } catch (const BrvStowResponse& report) {
        failure.httpStatus = report.statusCode();
        failure.instances = report.instanceOutcomes();
        // A STOW report whose status decides nothing counts as refused for content; a 503 report
        // counts as unreachable.
        failure.kind = kindOfStatus(failure.httpStatus).value_or(FailureKind::refusedForContent);
    } catch (const BrvErrorResponse& body) {
        failure.httpStatus = body.statusCode();
        failure.cloudErrorCode = body.errorCode().rawValue();
        failure.kind = kindOfStatus(failure.httpStatus).value_or(FailureKind::requestFailed);
    } catch (const BrvHttpClientError& clientError) {
        failure = ofClientError(clientError);
    } catch (const BrvHttpError& authorisation) {
        failure.httpStatus = static_cast<int>(authorisation.rawValue());
        failure.kind = kindOfStatus(failure.httpStatus).value_or(FailureKind::requestFailed);
    } catch (...) {
        failure.kind = FailureKind::requestFailed;   // a file that could not be read, and the like
    }
    return failure;
}

std::optional<StopReason> UploadFailure::stopReason() const
{
    // Only authentication, terms and unreachable failures stop the run; every other kind lets it
    // go on.
    switch (kind.value()) {
    case FailureKind::authenticationRefused:
        return StopReason::authenticationRefused;
    case FailureKind::termsRefused:
        return StopReason::termsRefused;
    case FailureKind::unreachable:
        return StopReason::cloudUnreachable;
    case FailureKind::refusedForContent:
    case FailureKind::notConfirmed:
    case FailureKind::requestFailed:
    case FailureKind::cancelled:
        return std::nullopt;
    }
    return std::nullopt;
}

bool UploadFailure::leavesFilesWaiting() const
{
    // For example, unreachable or cancelled leaves files waiting, while refusedForContent does
    // not.
    return stopReason().has_value() || kind == FailureKind::cancelled;
}

QMap<QString, QString> UploadFailure::details() const
{
    QMap<QString, QString> details{{QStringLiteral("failure_kind"), kind.rawValue()}};
    if (cloudErrorCode)
        details.insert(QStringLiteral("cloud_error_code"), QString::number(*cloudErrorCode));
    // The reasons are sorted and deduplicated: reasons 7, 3 and 7 give "3,7", and the key is
    // absent when there are none.
    QList<qint64> reasons = instances.failureReasons.values();
    std::sort(reasons.begin(), reasons.end());
    reasons.erase(std::unique(reasons.begin(), reasons.end()), reasons.end());
    QStringList texts;
    for (const qint64 reason : reasons)
        texts << QString::number(reason);
    if (!texts.isEmpty())
        details.insert(QStringLiteral("failure_reasons"), texts.join(QLatin1Char(',')));
    return details;
}

} // namespace StoreUpload

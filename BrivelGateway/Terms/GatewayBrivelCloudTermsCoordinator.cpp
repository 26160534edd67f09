/*
 * Talks to the cloud's terms endpoints and keeps the state that a terms sheet shows. checkStatus
 * fetches the status and, when acceptance is required, the terms; accept and decline both go
 * through send, which posts the answer for the stored version. Each request sets isLoading, so a
 * second request returns at once. Each request also captures the generation, so a reset() made
 * while it awaits causes its result to be dropped. A QPointer guards against destruction while a
 * coroutine is suspended, and a local copy of the API pointer keeps the API alive meanwhile.
 */
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"

#include "BrivelAPI/api/BrivelCloudTermsAPI/BrvBrivelCloudTermsAPI.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/App/ErrorSentence.h"
#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QPointer>
#include <QSysInfo>

GatewayBrivelCloudTermsCoordinator::GatewayBrivelCloudTermsCoordinator(QObject* parent)
    : GatewayBrivelCloudTermsCoordinator(std::make_shared<BrvBrivelCloudTermsAPI>(), parent)
{
}

GatewayBrivelCloudTermsCoordinator::GatewayBrivelCloudTermsCoordinator(
    std::shared_ptr<BrvBrivelCloudTermsAPIProtocol> api, QObject* parent)
    : GatewayBrivelCloudTermsCoordinator(
          std::move(api), [] { return thisDevice(Settings::shared()); },
          [] { return QDateTime::currentDateTimeUtc(); }, parent,
          [] { NotificationCenter::shared().post(NotificationNames::brivelCloudTermsAccepted); })
{
}

GatewayBrivelCloudTermsCoordinator::GatewayBrivelCloudTermsCoordinator(
    std::shared_ptr<BrvBrivelCloudTermsAPIProtocol> api, DeviceSource device, Clock clock, QObject* parent,
    Accepted accepted)
    : QObject(parent),
      m_api(std::move(api)),
      m_device(std::move(device)),
      m_clock(std::move(clock)),
      m_accepted(std::move(accepted))
{
}

QCoro::Task<> GatewayBrivelCloudTermsCoordinator::checkStatus()
{
    // A second check while one is running returns at once and produces no outcome of its own.
    if (m_isLoading)
        co_return;
    QPointer self(this);
    const std::shared_ptr<BrvBrivelCloudTermsAPIProtocol> api = m_api;   // outlives this object if need be
    const quint64 generation = m_generation;
    m_isLoading = true;
    m_errorMessage.reset();
    emit changed();

    std::optional<BrvBrivelCloudTermsStatusResponse> status;
    std::optional<BrvBrivelCloudTermsResponse> terms;
    std::optional<QString> failure;
    try {
        status = co_await api->getStatus();
        // The terms are fetched only when acceptance is required, so an empty terms below means
        // there is nothing to accept.
        if (status->requiresAcceptance)
            terms = co_await api->getTerms();
    } catch (const std::exception& error) {
        failure = errorSentence(error, checkFailedMessage);
    }
    // After a reset() or destruction during the awaits, the state is left alone; the reset has
    // already cleared isLoading and everything else.
    if (!self || generation != m_generation)
        co_return;
    if (failure) {
        m_showTerms = false;
        m_errorMessage = failure;
        m_isLoading = false;
        emit changed();
        co_return;
    }
    if (!terms) {   // nothing to accept: the text and version stay as they were
        m_showTerms = false;
        m_reasonMessage.reset();
        m_isLoading = false;
        emit changed();
        co_return;
    }
    m_termsText = terms->text;
    // Example: an empty requiredVersion and a terms version of "2.1" store "2.1"; any non-empty
    // requiredVersion wins over the terms' own version.
    m_termsVersion = status->requiredVersion.isEmpty() ? terms->version : status->requiredVersion;
    m_reasonMessage = reasonLine(status->reason);
    m_showTerms = true;
    m_isLoading = false;
    emit changed();
}

QCoro::Task<bool> GatewayBrivelCloudTermsCoordinator::accept()
{
    return send(Answer::accept);
}

QCoro::Task<bool> GatewayBrivelCloudTermsCoordinator::decline()
{
    return send(Answer::decline);
}

QCoro::Task<bool> GatewayBrivelCloudTermsCoordinator::send(Answer answer)
{
    if (m_isLoading)
        co_return false;
    // A blank or whitespace-only version, such as the empty one left by reset(), refuses the
    // answer without sending a request.
    if (m_termsVersion.trimmed().isEmpty()) {
        m_errorMessage = missingVersionMessage;
        emit changed();
        co_return false;
    }
    QPointer self(this);
    const std::shared_ptr<BrvBrivelCloudTermsAPIProtocol> api = m_api;
    const quint64 generation = m_generation;
    const QString version = m_termsVersion;   // sent as stored: the trimmed form only decides the check
    // The version and time are taken before any await, so the request names what was shown when
    // the user answered.
    const QDateTime now = m_clock();
    m_isLoading = true;
    m_errorMessage.reset();
    emit changed();

    std::optional<QString> failure;
    try {
        if (answer == Answer::accept) {
            const Device device = m_device();
            co_await api->accept(BrvBrivelCloudTermsAcceptRequest(version, now, device.deviceUID, device.deviceName,
                                                                  device.osVersion, device.brivelVersion));
        } else {
            co_await api->decline(BrvBrivelCloudTermsDeclineRequest(version, now));
        }
    } catch (const std::exception& error) {
        failure = errorSentence(
            error, answer == Answer::accept ? acceptFailedMessage : declineFailedMessage);
    }
    if (!self || generation != m_generation)
        co_return false;   // reset meanwhile: the answer no longer belongs to what is shown
    if (failure) {
        m_errorMessage = failure;   // the terms stay pending, so an open sheet shows the text
        m_isLoading = false;
        emit changed();
        co_return false;
    }
    // A success hides the terms for both answers. Only an acceptance runs the callback, and it
    // runs after changed(), so observers already see showTerms as false.
    m_showTerms = false;
    m_isLoading = false;
    emit changed();
    if (answer == Answer::accept && m_accepted)
        m_accepted();   // uploads held back for the terms may go now
    co_return true;
}

void GatewayBrivelCloudTermsCoordinator::reset()
{
    // Bumping the generation is what makes any awaiting checkStatus or send drop its reply.
    // Clearing isLoading at once lets a new request start before the old one returns.
    ++m_generation;
    m_showTerms = false;
    m_termsText.clear();
    m_termsVersion.clear();
    m_reasonMessage.reset();
    m_errorMessage.reset();
    m_isLoading = false;
    emit changed();
}

std::optional<QString> GatewayBrivelCloudTermsCoordinator::reasonLine(const std::optional<QString>& reason)
{
    if (!reason)
        return std::nullopt;
    const QString trimmed = reason->trimmed();
    // Example: "  First-time acceptance required " trims to the first-time reason and gives none;
    // "T&Cs updated" gives updatedReasonMessage; any other text is returned trimmed.
    if (trimmed.isEmpty() || trimmed == QStringLiteral("First-time acceptance required"))
        return std::nullopt;
    if (trimmed == QStringLiteral("T&Cs updated"))
        return updatedReasonMessage;
    return trimmed;
}

GatewayBrivelCloudTermsCoordinator::Device GatewayBrivelCloudTermsCoordinator::device(
    QString deviceUID, const QString& hostName, QString osVersion, const std::optional<QString>& shortVersion)
{
    const QString version = shortVersion.value_or(QString()).trimmed();
    // An empty host name falls back to "Mac", and a missing or blank short version falls back to
    // "1.0.0". The device ID and OS version pass through as given.
    return {std::move(deviceUID), hostName.isEmpty() ? QStringLiteral("Mac") : hostName, std::move(osVersion),
            version.isEmpty() ? QStringLiteral("1.0.0") : version};
}

GatewayBrivelCloudTermsCoordinator::Device GatewayBrivelCloudTermsCoordinator::thisDevice(Settings& settings)
{
    return device(settings.deviceId(), QSysInfo::machineHostName(), QSysInfo::prettyProductName(),
                  BundleInfo::main().string(QStringLiteral("CFBundleShortVersionString")));
}

std::unique_ptr<GatewayBrivelCloudTermsCoordinator> GatewayBrivelCloudTermsCoordinator::make(const Factory& factory)
{
    // An empty factory yields a coordinator over the real API.
    return factory ? factory() : std::make_unique<GatewayBrivelCloudTermsCoordinator>();
}

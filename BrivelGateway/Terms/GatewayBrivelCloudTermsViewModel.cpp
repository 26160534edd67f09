/*
 * Turns a coordinator's state into the terms sheet's properties and tracks whether the end of the
 * text has been seen. Each getter reads the coordinator when called, so the coordinator's changed
 * signal is passed on as the model's own. The only state kept here is the scrolled-to-bottom flag:
 * appeared clears it and reportTextBottom sets it. While the QPointer is null, every getter gives
 * false or an empty string.
 */
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsViewModel.h"

#include "BrivelGateway/Terms/GatewayBrivelCloudTermsCoordinator.h"

#include <cmath>

GatewayBrivelCloudTermsViewModel::GatewayBrivelCloudTermsViewModel(GatewayBrivelCloudTermsCoordinator& coordinator,
                                                                   std::function<void()> onAccepted,
                                                                   std::function<void()> onDeclined, QObject* parent)
    : QObject(parent),
      m_coordinator(&coordinator),
      m_onAccepted(std::move(onAccepted)),
      m_onDeclined(std::move(onDeclined))
{
    // With this model as context, Qt drops the connection when either object is destroyed.
    connect(&coordinator, &GatewayBrivelCloudTermsCoordinator::changed, this,
            &GatewayBrivelCloudTermsViewModel::changed);
}

bool GatewayBrivelCloudTermsViewModel::showsLoadingOnly() const
{
    // Loading with text already present gives false, so the old text stays visible while
    // showsProgress is true.
    return m_coordinator && m_coordinator->isLoading() && m_coordinator->termsText().isEmpty();
}

bool GatewayBrivelCloudTermsViewModel::showsProgress() const
{
    return m_coordinator && m_coordinator->isLoading();
}

bool GatewayBrivelCloudTermsViewModel::canAccept() const
{
    return m_hasScrolledToBottom && m_coordinator && !m_coordinator->isLoading();
}

bool GatewayBrivelCloudTermsViewModel::canDecline() const
{
    return m_coordinator && !m_coordinator->isLoading();
}

QString GatewayBrivelCloudTermsViewModel::termsText() const
{
    return m_coordinator ? m_coordinator->termsText() : QString();
}

QString GatewayBrivelCloudTermsViewModel::reasonText() const
{
    return m_coordinator ? m_coordinator->reasonMessageText() : QString();
}

QString GatewayBrivelCloudTermsViewModel::errorText() const
{
    return m_coordinator ? m_coordinator->errorMessageText() : QString();
}

bool GatewayBrivelCloudTermsViewModel::isPresented() const
{
    return m_coordinator && m_coordinator->showTerms();
}

void GatewayBrivelCloudTermsViewModel::appeared()
{
    m_hasScrolledToBottom = false;
    emit changed();
}

void GatewayBrivelCloudTermsViewModel::reportTextBottom(qreal bottom, qreal visibleHeight)
{
    // The flag is set at most once per presentation, so further scrolling past the end emits
    // nothing more.
    if (m_hasScrolledToBottom || !reachesEnd(bottom, visibleHeight))
        return;
    m_hasScrolledToBottom = true;
    emit changed();
}

bool GatewayBrivelCloudTermsViewModel::reachesEnd(qreal bottom, qreal visibleHeight)
{
    // Either value NaN never counts. Example: bottom 505 and height 500 gives 505 <= 508, which is
    // true; bottom 509 gives false.
    return !std::isnan(bottom) && !std::isnan(visibleHeight) && bottom <= visibleHeight + endTolerance;
}

QCoro::Task<> GatewayBrivelCloudTermsViewModel::accept()
{
    if (!m_coordinator)
        co_return;
    // The model may be deleted during the await, so the callback runs only if self still points to
    // it afterwards.
    QPointer self(this);
    const bool accepted = co_await m_coordinator->accept();
    if (self && accepted && m_onAccepted)
        m_onAccepted();
}

QCoro::Task<> GatewayBrivelCloudTermsViewModel::decline()
{
    if (!m_coordinator)
        co_return;
    QPointer self(this);
    const bool declined = co_await m_coordinator->decline();
    if (self && declined && m_onDeclined)
        m_onDeclined();
}

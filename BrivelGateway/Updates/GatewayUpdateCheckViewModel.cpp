/*
 * Holds the state of a user-asked update check and derives its status text. Each show method
 * replaces state, version and address together and emits changed. openDownloadPage hands the
 * address to the opener only while a release is offered.
 */
#include "BrivelGateway/Updates/GatewayUpdateCheckViewModel.h"

#include <QDesktopServices>

GatewayUpdateCheckViewModel::GatewayUpdateCheckViewModel(UrlOpener opener, QObject* parent)
    : QObject(parent), m_opener(opener ? std::move(opener) : UrlOpener(&QDesktopServices::openUrl))
{
}

QString GatewayUpdateCheckViewModel::statusText() const
{
    switch (m_state) {
    case State::checking:
        return checkingText;
    case State::upToDate:
        return upToDateText;
    case State::updateAvailable:
        return updateAvailableText.arg(m_displayVersion);
    case State::failed:
        return failedText;
    }
    return {};
}

void GatewayUpdateCheckViewModel::showChecking()
{
    show(State::checking);
}

void GatewayUpdateCheckViewModel::showUpToDate()
{
    show(State::upToDate);
}

void GatewayUpdateCheckViewModel::showUpdate(const GatewayUpdateItem& item)
{
    show(State::updateAvailable, item.shownVersion(), item.downloadPageUrl);
}

void GatewayUpdateCheckViewModel::showFailure()
{
    show(State::failed);
}

bool GatewayUpdateCheckViewModel::openDownloadPage()
{
    if (m_state != State::updateAvailable || !m_downloadPageUrl.isValid())
        return false;
    return m_opener(m_downloadPageUrl);
}

void GatewayUpdateCheckViewModel::show(State state, QString displayVersion, QUrl downloadPageUrl)
{
    m_state = state;
    m_displayVersion = std::move(displayVersion);
    // States other than updateAvailable clear the version and address, so an earlier release's
    // page cannot be opened after a later check.
    m_downloadPageUrl = std::move(downloadPageUrl);
    emit changed();
}

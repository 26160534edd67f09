/*
 * Holds the three prompts. Each setter emits changed() only when the stored value really differs,
 * so bound views redraw once per actual change.
 */
#include "BrivelGateway/App/GatewayPrompts.h"

GatewayPrompts::GatewayPrompts(QObject* parent) : QObject(parent) {}

void GatewayPrompts::setShowSignInSheet(bool show)
{
    if (m_showSignInSheet == show)
        return;
    m_showSignInSheet = show;
    emit changed();
}

void GatewayPrompts::setUpdateBannerMessage(std::optional<QString> message)
{
    if (message) {
        // "  \n" trims to empty and clears the banner, the same as passing none.
        message = message->trimmed();
        if (message->isEmpty())
            message.reset();
    }
    if (m_updateBannerMessage == message)
        return;
    m_updateBannerMessage = std::move(message);
    emit changed();
}

void GatewayPrompts::setReceivedFilesWaitingMessage(std::optional<QString> message)
{
    // Stored as given, without trimming, so an empty string still counts as a present message.
    if (m_receivedFilesWaitingMessage == message)
        return;
    m_receivedFilesWaitingMessage = std::move(message);
    emit changed();
}

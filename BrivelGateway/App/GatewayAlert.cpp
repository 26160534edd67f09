/*
 * Builds a two-button confirmation: the caller's button at index 0 is the default, and Cancel at
 * index 1 answers Escape.
 */
#include "BrivelGateway/App/GatewayAlert.h"

GatewayAlert GatewayAlert::confirmation(const QString& title, const QString& message, const QString& primaryButton)
{
    return {.messageText = title,
            .informativeText = message,
            .buttons = {primaryButton, cancelTitle},
            .style = QMessageBox::Warning,
            .defaultButton = 0,
            .cancelButton = 1};
}

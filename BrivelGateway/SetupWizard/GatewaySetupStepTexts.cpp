/*
 * Maps each wizard step to the fixed English strings for its rail row and its page header, with
 * one switch per kind of text. The rail title is taken from the page title, so a step's rail row
 * and page header always carry the same name. Every switch covers the five steps by name and has
 * no default label, so a value outside them falls through to the empty string after the switch.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupStepTexts.h"

namespace GatewaySetupStepTexts {

// Delegates to pageTitle, so changing a step's page header text also changes its rail row.
QString railTitle(GatewaySetupStep step)
{
    return pageTitle(step);
}

QString railSubtitle(GatewaySetupStep step)
{
    // Without a default label, compilers that check switch coverage can flag a step left out of
    // this switch.
    switch (step) {
    case GatewaySetupStep::welcome:
        return QStringLiteral("Introduction");
    case GatewaySetupStep::listener:
        return QStringLiteral("Network endpoint");
    case GatewaySetupStep::localFiles:
        return QStringLiteral("Storage and retention");
    case GatewaySetupStep::brivelAccount:
        return QStringLiteral("Sign in");
    case GatewaySetupStep::summary:
        return QStringLiteral("Review and apply");
    }
    // Reached only for a value outside the named steps, such as one cast from an integer, and the
    // caller then gets an empty string.
    return {};
}

QString pageTitle(GatewaySetupStep step)
{
    switch (step) {
    case GatewaySetupStep::welcome:
        return QStringLiteral("Welcome");
    case GatewaySetupStep::listener:
        return QStringLiteral("DIMSE Listener");
    case GatewaySetupStep::localFiles:
        return QStringLiteral("Local Files");
    case GatewaySetupStep::brivelAccount:
        return QStringLiteral("Brivel Account");
    case GatewaySetupStep::summary:
        return QStringLiteral("Summary");
    }
    return {};
}

QString pageSubtitle(GatewaySetupStep step)
{
    switch (step) {
    case GatewaySetupStep::welcome:
        return QStringLiteral("This guided setup prepares Brivel Gateway for reliable local and cloud operation.");
    case GatewaySetupStep::listener:
        return QStringLiteral("Configure your DICOM DIMSE listener identity, address, and local network visibility.");
    case GatewaySetupStep::localFiles:
        return QStringLiteral("Choose where incoming files are stored and how synced files are retained locally.");
    case GatewaySetupStep::brivelAccount:
        return QStringLiteral("Sign in now if available. You can also skip and continue.");
    case GatewaySetupStep::summary:
        return QStringLiteral("Review all settings that will be applied before finishing setup.");
    }
    return {};
}

} // namespace GatewaySetupStepTexts

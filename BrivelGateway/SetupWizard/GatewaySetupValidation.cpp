#include "BrivelGateway/SetupWizard/GatewaySetupValidation.h"

#include "KorDCMCore/AETitleFormatter.h"

#include <limits>

namespace {

GatewaySetupIssue listenerIssue(const QString& id, GatewaySetupIssueField field, const QString& message,
                                GatewaySetupIssueSeverity severity, std::optional<GatewaySetupIssueFixAction> fix)
{
    return {id, GatewaySetupStep::listener, field, message, severity, fix};
}

GatewaySetupIssue localFilesIssue(const QString& id, GatewaySetupIssueField field, const QString& message,
                                  GatewaySetupIssueFixAction fix)
{
    return {id, GatewaySetupStep::localFiles, field, message, GatewaySetupIssueSeverity::error, fix};
}

std::optional<GatewaySetupIssue> aeTitleIssue(const QString& aeTitle)
{
    using namespace GatewaySetupValidation;
    const auto issue = [](const char* id, const QString& message) {
        return listenerIssue(QString::fromLatin1(id), GatewaySetupIssueField::aeTitle, message,
                             GatewaySetupIssueSeverity::error, GatewaySetupIssueFixAction::restoreRecommendedAETitle);
    };
    if (trimmedAETitle(aeTitle).isEmpty())
        return issue("listener.ae.required", aeTitleRequiredMessage);
    if (formattedAETitle(aeTitle).isEmpty())
        return issue("listener.ae.invalid", aeTitleInvalidMessage);
    return std::nullopt;
}

GatewaySetupIssue portIssue(const std::optional<qint64>& port, const GatewaySetupValidation::PortCheckState& check)
{
    using namespace GatewaySetupValidation;
    const GatewaySetupIssueField field = GatewaySetupIssueField::port;
    if (!port)
        return listenerIssue(QStringLiteral("listener.port.invalid"), field, portInvalidMessage,
                             GatewaySetupIssueSeverity::error, GatewaySetupIssueFixAction::restoreRecommendedPort);
    if (check.isChecking)
        return listenerIssue(QStringLiteral("listener.port.checking"), field, portCheckingMessage(*port),
                             GatewaySetupIssueSeverity::warning, std::nullopt);
    return listenerIssue(QStringLiteral("listener.port.pending"), field, portPendingMessage,
                         GatewaySetupIssueSeverity::error, std::nullopt);
}

} // namespace

namespace GatewaySetupValidation {

QString portCheckingMessage(qint64 port)
{
    return QStringLiteral("Checking whether port %1 is available...").arg(port);
}

QString portUnavailableMessage(qint64 port, const ListenerPortRights& rights)
{
    if (!rights.mayBind(port))
        return rights.notPermittedMessage(port);
    return QStringLiteral("Port %1 is already in use by another process.").arg(port);
}

std::optional<qint64> parseDecimalInteger(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype at = 0;
    bool negative = false;
    if (at < trimmed.size() && (trimmed[at] == QLatin1Char('+') || trimmed[at] == QLatin1Char('-'))) {
        negative = trimmed[at] == QLatin1Char('-');
        ++at;
    }
    if (at == trimmed.size())
        return std::nullopt;
    // Accumulated as a negative number, whose range reaches one further than the positive one.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; at < trimmed.size(); ++at) {
        const char16_t character = trimmed[at].unicode();
        if (character < u'0' || character > u'9')
            return std::nullopt;
        const int digit = character - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == lowest)
        return std::nullopt;
    return -value;
}

std::optional<qint64> parsePort(const QString& portText)
{
    const std::optional<qint64> port = parseDecimalInteger(portText);
    if (!port || *port < 1 || *port > 65535)
        return std::nullopt;
    return port;
}

QString keepNumericCharacters(const QString& text)
{
    QList<char32_t> kept;
    for (const char32_t character : text.toUcs4()) {
        if (QChar::isNumber(character))
            kept.append(character);
    }
    return QString::fromUcs4(kept.constData(), kept.size());
}

QString trimmedAETitle(const QString& aeTitle)
{
    return aeTitle.trimmed();
}

QString formattedAETitle(const QString& aeTitle)
{
    return AETitleFormatter::format(trimmedAETitle(aeTitle));
}

std::optional<QString> aeTitleHint(const QString& aeTitle)
{
    const QString trimmed = trimmedAETitle(aeTitle);
    if (trimmed.isEmpty())
        return aeTitleRequiredMessage;
    const QString formatted = formattedAETitle(aeTitle);
    if (formatted.isEmpty())
        return aeTitleInvalidMessage;
    if (formatted == trimmed)
        return std::nullopt;
    return formattedAsPrefix + formatted;
}

bool aeTitleHasError(const QString& aeTitle)
{
    return trimmedAETitle(aeTitle).isEmpty() || formattedAETitle(aeTitle).isEmpty();
}

QList<GatewaySetupIssue> listenerIssues(const GatewaySetupDraft& draft, const PortCheckState& check)
{
    QList<GatewaySetupIssue> issues;
    if (std::optional<GatewaySetupIssue> aeTitle = aeTitleIssue(draft.aeTitle))
        issues << *aeTitle;
    const std::optional<qint64> port = parsePort(draft.portText);
    if (port && !check.isChecking && check.checkedPort == port && check.checkedPortAvailable) {
        if (!*check.checkedPortAvailable)
            issues << listenerIssue(QStringLiteral("listener.port.unavailable"), GatewaySetupIssueField::port,
                                    portUnavailableMessage(*port, check.rights), GatewaySetupIssueSeverity::error,
                                    GatewaySetupIssueFixAction::suggestAvailablePort);
        return issues;
    }
    issues << portIssue(port, check);
    return issues;
}

QList<GatewaySetupIssue> localFilesIssues(const GatewaySetupDraft& draft,
                                          const GatewaySetupFolderProbe::FolderValidationResult& folder)
{
    QList<GatewaySetupIssue> issues;
    const GatewaySetupIssueField folderField = GatewaySetupIssueField::destinationFolder;
    if (folder.bookmarkIssue)
        issues << localFilesIssue(QStringLiteral("local.folder.bookmark"), folderField, *folder.bookmarkIssue,
                                  GatewaySetupIssueFixAction::useDefaultFolder);
    if (folder.writeIssue)
        issues << localFilesIssue(QStringLiteral("local.folder.writable"), folderField, *folder.writeIssue,
                                  GatewaySetupIssueFixAction::rerunFolderProbe);

    const std::optional<qint64> count = parseDecimalInteger(draft.autoDeleteValueText);
    const auto outside = [&count](qint64 highest) { return !count || *count < 1 || *count > highest; };
    const GatewaySetupIssueFixAction restore = GatewaySetupIssueFixAction::restoreRecommendedLocalDefaults;
    switch (draft.autoDeleteMode.value()) {
    case GatewayAutoDeleteMode::never:
        break;
    case GatewayAutoDeleteMode::days:
        if (outside(3650))
            issues << localFilesIssue(QStringLiteral("local.auto_delete.days.invalid"),
                                      GatewaySetupIssueField::autoDeleteValue, autoDeleteDaysInvalidMessage, restore);
        break;
    case GatewayAutoDeleteMode::months:
        if (outside(120))
            issues << localFilesIssue(QStringLiteral("local.auto_delete.months.invalid"),
                                      GatewaySetupIssueField::autoDeleteValue, autoDeleteMonthsInvalidMessage, restore);
        break;
    }
    return issues;
}

} // namespace GatewaySetupValidation

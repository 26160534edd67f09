/*
 * Holds the wizard's draft settings, its current step and its validation state, and decides when a
 * step may be left or the setup finished. Each edit changes the draft and then calls
 * refreshValidation(), which recomputes the issues of each step from the listener and folder
 * rules, builds the summary's preflight checks from them and emits changed for the view. Port and
 * folder availability come from two check objects that answer later; their finished signals run
 * validation again. Moving on goes through continueAfterFolderCheck(), which asks about the folder
 * again on the local files and summary steps and stops if the step changed meanwhile. apply()
 * checks again, saves, restarts the listener and records completion; signing in and out go through
 * the account step and clear the draft's credentials.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/Store.h"
#include "BrivelGateway/Receive/StoreListenerService.h"
#include "BrivelGateway/SetupWizard/GatewaySetupApply.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStepOrder.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummary.h"
#include "BrivelGateway/SetupWizard/GatewaySetupValidation.h"
#include "BrivelGateway/Settings/ListenerSettingsRules.h"
#include "BrivelGateway/Settings/Settings.h"

#include <QPointer>

#include <algorithm>

// Uses the shared settings, store and sign-in model with the default options.
GatewaySetupWizardViewModel::GatewaySetupWizardViewModel(QObject* parent)
    : GatewaySetupWizardViewModel(Services{Settings::shared(), Store::shared(), BrivelAuthViewModel::shared()}, Options{},
                                  parent)
{
}

// The port check reads the current parsed port through the callback, so each probe uses the draft
// as it is then.
GatewaySetupWizardViewModel::GatewaySetupWizardViewModel(Services services, Options options, QObject* parent)
    : QObject(parent), m_settings(services.settings), m_store(services.store), m_auth(services.auth),
      m_portCheck(services.store.listenerService(), [this] { return parsedPort(); }, options.portProbeDelay,
                  std::move(options.canBind)),
      m_folderCheck(std::move(options.checkFolder)), m_account(services.auth)
{
    // A probe's answer revalidates; an answer that came too late was dropped before.
    connect(&m_portCheck, &GatewaySetupPortCheck::finished, this, [this] { refreshValidation(false, false); });
    connect(&m_folderCheck, &GatewaySetupFolderCheck::finished, this, [this] { refreshValidation(false, false); });
    // The gates and the account's summary row follow the sign-in model.
    connect(&m_auth, &BrivelAuthViewModel::changed, this, &GatewaySetupWizardViewModel::changed);
    connect(&m_account, &GatewaySetupAccountStep::changed, this, &GatewaySetupWizardViewModel::changed);

    // The draft starts from the saved settings; the first validation forces a folder request, so
    // the first pages see a folder answer when one arrives.
    m_draft = GatewaySetupDraft::fromSaved(m_settings);
    schedulePortAvailabilityCheck();
    refreshValidation(false, true);
}

GatewaySetupWizardViewModel::~GatewaySetupWizardViewModel() = default;

// Draft fields and plain state

void GatewaySetupWizardViewModel::setStep(GatewaySetupStep step)
{
    m_step = step;
    emit changed();
}

void GatewaySetupWizardViewModel::setAETitle(const QString& aeTitle)
{
    m_draft.aeTitle = aeTitle;
    emit changed();
}

void GatewaySetupWizardViewModel::setAdvertiseWithBonjour(bool advertise)
{
    m_draft.advertiseWithBonjour = advertise;
    emit changed();
}

void GatewaySetupWizardViewModel::setDestinationFolder(std::optional<QString> folder)
{
    m_draft.destinationFolder = std::move(folder);
    emit changed();
}

// An empty path means no chosen folder, i.e. the default one.
void GatewaySetupWizardViewModel::setDestinationFolderPath(const QString& folder)
{
    setDestinationFolder(folder.isEmpty() ? std::nullopt : std::optional<QString>(folder));
}

void GatewaySetupWizardViewModel::setAccountEmail(const QString& email)
{
    m_draft.accountEmail = email;
    emit changed();
}

// The password stays in the draft until a sign-in succeeds or the user signs out.
void GatewaySetupWizardViewModel::setAccountPassword(const QString& password)
{
    m_draft.accountPassword = password;
    emit changed();
}

void GatewaySetupWizardViewModel::setListenerAddress(const QString& address)
{
    m_draft.listenerAddress = address;
    emit changed();
}

void GatewaySetupWizardViewModel::setValidationMessage(std::optional<QString> message)
{
    m_validationMessage = std::move(message);
    emit changed();
}

void GatewaySetupWizardViewModel::clearListenerStartupFailureMessage()
{
    m_listenerStartupFailureMessage.reset();
    emit changed();
}

// Drops the folder check's cached answer, so the next request asks about the folder again.
void GatewaySetupWizardViewModel::clearCachedFolderValidationPath()
{
    m_folderCheck.forget();
}

// Gates

bool GatewaySetupWizardViewModel::canGoBack() const
{
    return m_step != GatewaySetupStep::welcome && !m_isApplying;
}

// The local steps wait for their probe and for their blocking issues; the account step waits only
// while the sign-in model is checking; the summary uses canFinish().
bool GatewaySetupWizardViewModel::canContinue() const
{
    if (m_isApplying)
        return false;
    switch (m_step) {
    case GatewaySetupStep::welcome:
        return true;
    case GatewaySetupStep::listener:
        return !isCheckingPortAvailability() && !firstBlockingIssue(m_step);
    case GatewaySetupStep::localFiles:
        return !isCheckingFolderAccess() && !firstBlockingIssue(m_step);
    case GatewaySetupStep::brivelAccount:
        return !m_auth.isChecking();
    case GatewaySetupStep::summary:
        return canFinish();
    }
    // Reached only for a step value outside the enumeration.
    return false;
}

bool GatewaySetupWizardViewModel::canFinish() const
{
    return !m_isApplying && !isCheckingPortAvailability() && !isCheckingFolderAccess()
        && !m_summaryPreflightResult.hasBlockingIssues();
}

// The summary's issues are the preflight result's; any other step gets the validation issues filed
// under it, in order.
QList<GatewaySetupIssue> GatewaySetupWizardViewModel::issues(GatewaySetupStep step) const
{
    if (step == GatewaySetupStep::summary)
        return m_summaryPreflightResult.issues;
    QList<GatewaySetupIssue> found;
    std::copy_if(m_validationIssues.begin(), m_validationIssues.end(), std::back_inserter(found),
                 [step](const GatewaySetupIssue& issue) { return issue.step == step; });
    return found;
}

std::optional<GatewaySetupIssue> GatewaySetupWizardViewModel::firstBlockingIssue(GatewaySetupStep step) const
{
    for (const GatewaySetupIssue& issue : issues(step)) {
        if (issue.isBlocking())
            return issue;
    }
    return std::nullopt;
}

// A step needs attention for its own blocking issue or for a blocking preflight issue filed under
// it, so a problem the preflight finds is marked on its step's rail entry while the summary is
// shown.
bool GatewaySetupWizardViewModel::stepNeedsAttention(GatewaySetupStep step) const
{
    if (step != GatewaySetupStep::summary && firstBlockingIssue(step))
        return true;
    return std::any_of(m_summaryPreflightResult.issues.begin(), m_summaryPreflightResult.issues.end(),
                       [step](const GatewaySetupIssue& issue) { return issue.isBlocking() && issue.step == step; });
}

bool GatewaySetupWizardViewModel::isCloudConnectionEncrypted() const
{
    return isEncryptedConnection(NetworkSettings::baseUrl());
}

// Only a valid address whose scheme is "https" counts; "http" or an invalid address gives false.
bool GatewaySetupWizardViewModel::isEncryptedConnection(const QUrl& baseUrl)
{
    return baseUrl.isValid() && baseUrl.scheme() == QLatin1String("https");
}

QString GatewaySetupWizardViewModel::summaryReadinessTitle() const
{
    return m_summaryPreflightResult.hasBlockingIssues() ? QStringLiteral("Not Ready to Apply")
                                                        : QStringLiteral("Ready to Apply");
}

std::optional<QString> GatewaySetupWizardViewModel::aeTitleHint() const
{
    return ListenerSettingsRules::aeTitleHint(m_draft.aeTitle);
}

bool GatewaySetupWizardViewModel::aeTitleHasError() const
{
    return ListenerSettingsRules::aeTitleHasError(m_draft.aeTitle);
}

// Validation and the step machine

void GatewaySetupWizardViewModel::refreshValidation(bool checkPort, bool checkFolder)
{
    if (checkPort)
        checkPortAvailabilityNow();
    const QList<GatewaySetupIssue> listener = listenerIssues();
    const QList<GatewaySetupIssue> localFiles = localFilesIssues(checkFolder);
    m_validationIssues = listener + localFiles;
    const GatewaySetupSummary::PreflightInputs inputs{parsedPort(),
                                                      isCheckingPortAvailability(),
                                                      m_draft.destinationFolder,
                                                      m_listenerStartupFailureMessage,
                                                      m_auth.isSignedIn(),
                                                      isCheckingFolderAccess()};
    m_summaryPreflightChecks = GatewaySetupSummary::preflightChecks(listener, localFiles, inputs);
    m_summaryPreflightResult = GatewaySetupSummary::preflightResult(m_summaryPreflightChecks);
    if (!firstBlockingIssue(m_step))
        m_validationMessage.reset();
    emit changed();
}

QList<GatewaySetupIssue> GatewaySetupWizardViewModel::listenerIssues() const
{
    return GatewaySetupValidation::listenerIssues(m_draft, m_portCheck.state());
}

// Without an answer for the current folder, the rules get a default FolderValidationResult.
QList<GatewaySetupIssue> GatewaySetupWizardViewModel::localFilesIssues(bool forceFolderCheck)
{
    // While the folder is checked the gates wait; its last answer, if it is for this folder, stands.
    m_folderCheck.request(m_draft.destinationFolder, forceFolderCheck);
    return GatewaySetupValidation::localFilesIssues(
        m_draft, m_folderCheck.answer(m_draft.destinationFolder).value_or(FolderValidationResult{}));
}

// The listener step forces a port probe; the local files and summary steps force a folder check.
void GatewaySetupWizardViewModel::revalidate(GatewaySetupStep step)
{
    refreshValidation(step == GatewaySetupStep::listener,
                      step == GatewaySetupStep::localFiles || step == GatewaySetupStep::summary);
}

// The view does not await this, so the outcome arrives only through changed.
void GatewaySetupWizardViewModel::continueFromCurrentStep()
{
    QCoro::Task<> continuing = continueAfterFolderCheck();   // goes on when dropped here
}

QCoro::Task<> GatewaySetupWizardViewModel::continueAfterFolderCheck()
{
    m_validationMessage.reset();
    // The step is remembered so that a step change during the folder check ends the move.
    const GatewaySetupStep step = m_step;
    if (step == GatewaySetupStep::localFiles || step == GatewaySetupStep::summary) {
        // The folder is asked again before the step is left; without a folder this goes on at once.
        QPointer<GatewaySetupWizardViewModel> self(this);
        const std::optional<QString> folder = m_draft.destinationFolder;
        co_await m_folderCheck.check(folder, true);
        if (!self || m_step != step)
            co_return;   // the user moved on or back meanwhile
        refreshValidation(false, false);
    } else {
        revalidate(step);
    }
    // A blocked step shows its first blocking issue, or the general message when none is blocking.
    if (!canContinue()) {
        showBlockingMessage(m_step);
        co_return;
    }
    // The summary has no next step; finishing is apply().
    const std::optional<GatewaySetupStep> next = GatewaySetupStepOrder::next(m_step);
    if (!next)
        co_return;   // finishing is apply()
    m_step = *next;
    // On entering the summary both checks are forced, so the preflight reflects the port and
    // folder as they are now.
    if (m_step == GatewaySetupStep::summary)
        refreshValidation(true, true);
    emit changed();
}

void GatewaySetupWizardViewModel::goBack()
{
    // Going back clears the message and moves without any gate.
    m_validationMessage.reset();
    m_step = GatewaySetupStepOrder::previous(m_step);
    emit changed();
}

void GatewaySetupWizardViewModel::revalidateCurrentStep()
{
    revalidate(m_step);
    showBlockingMessage(m_step);
}

// With no blocking issue, e.g. while a probe is still running, resolveIssuesMessage is shown
// instead.
void GatewaySetupWizardViewModel::showBlockingMessage(GatewaySetupStep step)
{
    const std::optional<GatewaySetupIssue> blocking = firstBlockingIssue(step);
    setValidationMessage(blocking ? blocking->message : resolveIssuesMessage);
}

void GatewaySetupWizardViewModel::applyFixAction(GatewaySetupIssueFixAction action)
{
    // The step is moved first, so the revalidate() at the end forces the check that belongs to the
    // fix's step.
    m_step = GatewaySetupStepOrder::stepOf(action);
    // Cleared before the work, so that a fix that cannot be made (no free port) still says so.
    m_validationMessage.reset();
    switch (action.value()) {
    case GatewaySetupIssueFixAction::suggestAvailablePort:
        suggestAvailablePort();
        break;
    case GatewaySetupIssueFixAction::restoreRecommendedListenerDefaults:
        restoreRecommendedListenerDefaults();
        break;
    case GatewaySetupIssueFixAction::restoreRecommendedAETitle:
        m_draft.aeTitle = DCMListenerSettings::defaults().aeTitle;
        m_listenerStartupFailureMessage.reset();
        refreshValidation(false, false);
        break;
    case GatewaySetupIssueFixAction::restoreRecommendedPort:
        // The address and a new probe follow the restored port; the old answer is cleared so it
        // cannot apply to the new port.
        m_draft.portText = QString::number(DCMListenerSettings::defaults().port);
        m_listenerStartupFailureMessage.reset();
        m_portCheck.clear();
        m_draft.refreshListenerAddress();
        schedulePortAvailabilityCheck();
        refreshValidation(false, false);
        break;
    case GatewaySetupIssueFixAction::restoreRecommendedLocalDefaults:
        restoreRecommendedLocalDefaults();
        break;
    case GatewaySetupIssueFixAction::useDefaultFolder:
        // No folder means the default one, and the cached answer for the old folder is forgotten.
        m_draft.destinationFolder.reset();
        m_folderCheck.forget();
        m_listenerStartupFailureMessage.reset();
        refreshValidation(false, true);
        break;
    case GatewaySetupIssueFixAction::rerunFolderProbe:
        m_folderCheck.forget();
        refreshValidation(false, true);
        break;
    case GatewaySetupIssueFixAction::openListenerStep:
    case GatewaySetupIssueFixAction::openLocalFilesStep:
    case GatewaySetupIssueFixAction::openAccountStep:
        break;
    }
    // After every fix, including those that only open a step.
    revalidate(m_step);
}

// Editing

void GatewaySetupWizardViewModel::updatePortText(const QString& text)
{
    // The text is filtered through keepNumericCharacters() before use; the old probe answer and
    // startup failure no longer apply, so both are cleared.
    m_draft.portText = ListenerSettingsRules::keepNumericCharacters(text);
    m_portCheck.clear();
    m_listenerStartupFailureMessage.reset();
    m_draft.refreshListenerAddress();
    schedulePortAvailabilityCheck();
    refreshValidation(false, false);
}

void GatewaySetupWizardViewModel::updateAutoDeleteValueText(const QString& text)
{
    m_draft.autoDeleteValueText = ListenerSettingsRules::keepNumericCharacters(text);
    refreshValidation(false, false);
}

void GatewaySetupWizardViewModel::setAutoDeleteMode(GatewayAutoDeleteMode mode)
{
    m_draft.autoDeleteMode = mode;
    // With auto-delete off, the amount is cleared.
    if (mode == GatewayAutoDeleteMode::never)
        m_draft.autoDeleteValueText.clear();
    refreshValidation(false, false);
}

void GatewaySetupWizardViewModel::applyFormattedAETitle()
{
    const QString formatted = ListenerSettingsRules::formattedAETitle(m_draft.aeTitle);
    // An empty trimmed title or an empty formatted result leaves the draft unchanged.
    if (ListenerSettingsRules::trimmedAETitle(m_draft.aeTitle).isEmpty() || formatted.isEmpty())
        return;
    m_draft.aeTitle = formatted;
    refreshValidation(false, false);
}

void GatewaySetupWizardViewModel::restoreRecommendedListenerDefaults()
{
    m_draft.restoreListenerDefaults();
    m_listenerStartupFailureMessage.reset();
    m_portCheck.clear();
    schedulePortAvailabilityCheck();
    refreshValidation(false, false);
}

void GatewaySetupWizardViewModel::restoreRecommendedLocalDefaults()
{
    m_draft.restoreLocalDefaults();
    m_folderCheck.forget();
    refreshValidation(false, true);
}

// The port check

void GatewaySetupWizardViewModel::checkPortAvailabilityNow()
{
    m_portCheck.checkNow(parsedPort());
}

void GatewaySetupWizardViewModel::schedulePortAvailabilityCheck()
{
    // When no probe is scheduled, validation runs at once; otherwise changed lets the view show
    // that the port is being checked.
    if (!m_portCheck.schedule(parsedPort())) {
        refreshValidation(false, false);
        return;
    }
    emit changed();
}

void GatewaySetupWizardViewModel::suggestAvailablePort()
{
    // Starts from the parsed port, or else from the default settings' port raised to at least 1.
    const qint64 start = parsedPort().value_or(
        std::max<qint64>(Settings::loadListenerSettings(m_settings.defaults()).port, 1));
    const std::optional<qint64> found = m_portCheck.findAvailable(start);
    if (!found) {
        setValidationMessage(noFreePortMessage);
        return;
    }
    m_draft.portText = QString::number(*found);
    m_listenerStartupFailureMessage.reset();
    m_draft.refreshListenerAddress();
    refreshValidation(false, false);
}

// Applying and signing in

QCoro::Task<bool> GatewaySetupWizardViewModel::apply()
{
    // A second apply while one runs returns false at once.
    if (m_isApplying)
        co_return false;
    m_validationMessage.reset();
    m_account.setMessage(std::nullopt);
    m_account.setMessageIsError(false);
    m_listenerStartupFailureMessage.reset();
    // The folder is asked again first; meanwhile a second apply is refused.
    m_isApplying = true;
    emit changed();
    QPointer<GatewaySetupWizardViewModel> self(this);
    const std::optional<QString> folder = m_draft.destinationFolder;
    co_await m_folderCheck.check(folder, true);
    if (!self)
        co_return false;
    // Reset before canFinish(), which returns false while applying.
    m_isApplying = false;
    checkPortAvailabilityNow();
    refreshValidation(false, false);
    if (!canFinish()) {
        showBlockingMessage(GatewaySetupStep::summary);
        co_return false;
    }
    m_isApplying = true;
    emit changed();
    const bool applied = co_await finishApply();
    // If the model is gone, the result is returned without touching its members.
    if (!self)
        co_return applied;
    m_isApplying = false;
    emit changed();
    co_return applied;
}

QCoro::Task<bool> GatewaySetupWizardViewModel::finishApply()
{
    // A draft that cannot be saved stops here with its message, before anything is written.
    if (const std::optional<QString> problem = GatewaySetupApply::problemBeforeSaving(m_draft)) {
        setValidationMessage(*problem);
        co_return false;
    }
    // There are no folder bookmarks here: the folder itself must still be one the listener can use.
    QPointer<GatewaySetupWizardViewModel> self(this);
    if (m_draft.destinationFolder) {
        const bool usable = co_await m_folderCheck.isUsable(*m_draft.destinationFolder);
        if (!self)
            co_return false;
        if (!usable) {
            setValidationMessage(GatewaySetupApply::folderPermissionsMessage);
            co_return false;
        }
    }
    GatewaySetupApply::save(m_draft, m_settings);
    // The settings are saved before the listener restarts, so the restart uses them.
    const std::optional<QString> failure = co_await GatewaySetupApply::restartListener(m_store);
    if (!self)
        co_return !failure;
    if (failure) {
        // Kept as the startup failure so that the preflight inputs report it, and shown as the
        // message.
        m_listenerStartupFailureMessage = failure;
        m_validationMessage = failure;
        refreshValidation(true, true);
        co_return false;
    }
    // Completion is recorded only after a successful restart.
    GatewaySetupApply::recordCompleted(m_settings);
    refreshValidation(true, true);
    co_return true;
}

QCoro::Task<> GatewaySetupWizardViewModel::signIn()
{
    QPointer<GatewaySetupWizardViewModel> self(this);
    const GatewaySetupAccountStep::SignInOutcome outcome =
        co_await m_account.signIn(m_draft.accountEmail, m_draft.accountPassword);
    // notTried changes nothing; a failed attempt keeps the password so the user can retry.
    if (!self || outcome == GatewaySetupAccountStep::SignInOutcome::notTried)
        co_return;
    if (outcome == GatewaySetupAccountStep::SignInOutcome::signedIn)
        m_draft.accountPassword.clear();
    refreshValidation(false, false);
}

QCoro::Task<> GatewaySetupWizardViewModel::signOut(bool afterCheck)
{
    QPointer<GatewaySetupWizardViewModel> self(this);
    // After the account step signs out, the draft's email and password are cleared and validation
    // runs again.
    co_await m_account.signOut(afterCheck);
    if (!self)
        co_return;
    m_draft.accountEmail.clear();
    m_draft.accountPassword.clear();
    refreshValidation(false, false);
}

// The summary step

QList<GatewaySetupSummaryRow> GatewaySetupWizardViewModel::summaryRows() const
{
    // The rows include the listener service's announcement problem, if any.
    return GatewaySetupSummary::summaryRows(m_draft, m_auth.state(), m_store.listenerService().announcementProblem());
}

QString GatewaySetupWizardViewModel::accountSummaryText() const
{
    // The second argument is true when the email has text after trimming or a password has been
    // typed.
    return GatewaySetupSummary::accountSummaryText(
        m_auth.state(), !m_draft.accountEmail.trimmed().isEmpty() || !m_draft.accountPassword.isEmpty());
}

QString GatewaySetupWizardViewModel::summaryText(const QDateTime& exportedAt) const
{
    // The summary rows and the current preflight checks, stamped with the export time.
    return GatewaySetupSummary::summaryText(summaryRows(), m_summaryPreflightChecks, exportedAt);
}

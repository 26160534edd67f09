#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupAccountStep.h"
#include "BrivelGateway/SetupWizard/GatewaySetupDraft.h"
#include "BrivelGateway/SetupWizard/GatewaySetupFolderCheck.h"
#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"
#include "BrivelGateway/SetupWizard/GatewaySetupPreflightCheck.h"
#include "BrivelGateway/SetupWizard/GatewaySetupPortCheck.h"
#include "BrivelGateway/SetupWizard/GatewaySetupPreflightResult.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryRow.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class BrivelAuthViewModel;
class Settings;
class Store;

// The model of the first-time setup wizard: where the wizard is and whether it may go on, back or
// finish, the issues each step's rules find in the draft (with one-click fixes) and the preflight
// checks of the last step. It puts together the pieces that each do one job: the draft
// (GatewaySetupDraft, from the saved settings), the order of the steps (GatewaySetupStepOrder), the
// port and folder checks, the account step (sign-in through the shared credentials check), the
// summary (GatewaySetupSummary) and the apply step (GatewaySetupApply). Every problem is data (an
// issue, a check or a message); only apply() has a result.
//
// Pages bind to the properties (all announced by changed()) and call the invokables; a page that
// writes a draft field through its setter then calls refreshValidation() itself, as its edit asks.
// Lives on the GUI thread; the port probe's socket work and the folder check run on workers. The
// coroutines check that the model still exists after each wait, so closing the window resumes nothing
// into it.
class GatewaySetupWizardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(GatewaySetupStep step READ step WRITE setStep NOTIFY changed)
    // The draft's fields.
    Q_PROPERTY(QString aeTitle READ aeTitle WRITE setAETitle NOTIFY changed)
    Q_PROPERTY(QString portText READ portText WRITE updatePortText NOTIFY changed)
    Q_PROPERTY(bool advertiseWithBonjour READ advertiseWithBonjour WRITE setAdvertiseWithBonjour NOTIFY changed)
    // Empty while no folder is chosen (the default incoming folder is used).
    Q_PROPERTY(QString destinationFolder READ destinationFolderPath WRITE setDestinationFolderPath NOTIFY changed)
    Q_PROPERTY(QString autoDeleteValueText READ autoDeleteValueText WRITE updateAutoDeleteValueText NOTIFY changed)
    Q_PROPERTY(QString accountEmail READ accountEmail WRITE setAccountEmail NOTIFY changed)
    Q_PROPERTY(QString accountPassword READ accountPassword WRITE setAccountPassword NOTIFY changed)
    Q_PROPERTY(QString listenerAddress READ listenerAddress WRITE setListenerAddress NOTIFY changed)
    // Empty while there is none.
    Q_PROPERTY(QString validationMessage READ validationMessageText NOTIFY changed)
    Q_PROPERTY(QString accountMessage READ accountMessageText NOTIFY changed)
    Q_PROPERTY(bool accountMessageIsError READ accountMessageIsError WRITE setAccountMessageIsError NOTIFY changed)
    Q_PROPERTY(bool isApplying READ isApplying NOTIFY changed)
    Q_PROPERTY(bool isCheckingPortAvailability READ isCheckingPortAvailability NOTIFY changed)
    Q_PROPERTY(bool isCheckingFolderAccess READ isCheckingFolderAccess NOTIFY changed)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY changed)
    Q_PROPERTY(bool canContinue READ canContinue NOTIFY changed)
    Q_PROPERTY(bool canFinish READ canFinish NOTIFY changed)
    // Empty while the title needs no hint.
    Q_PROPERTY(QString aeTitleHint READ aeTitleHintText NOTIFY changed)
    Q_PROPERTY(bool aeTitleHasError READ aeTitleHasError NOTIFY changed)

public:
    using FolderValidationResult = GatewaySetupFolderProbe::FolderValidationResult;
    using PortBindCheck = GatewaySetupPortCheck::PortBindCheck;

    struct Services {
        Settings& settings;
        Store& store;
        BrivelAuthViewModel& auth;
    };
    struct Options {
        // How long the port must stay unedited before it is probed.
        std::chrono::milliseconds portProbeDelay = std::chrono::milliseconds(350);
        // None: ListenerPortProbe::canBind. Called on a worker thread by the delayed probe.
        PortBindCheck canBind = {};
        // None: GatewaySetupFolderProbe::check. Called on a worker thread.
        GatewaySetupFolderCheck::Probe checkFolder = {};
    };

    inline static const QString resolveIssuesMessage = QStringLiteral("Resolve highlighted issues before continuing.");
    inline static const QString noFreePortMessage =
        QStringLiteral("Could not find a free port. Close other apps using DICOM ports and try again.");

    // With the application object's settings, store and sign-in model.
    explicit GatewaySetupWizardViewModel(QObject* parent = nullptr);
    // Reads the draft from the saved settings, schedules a port probe and validates.
    GatewaySetupWizardViewModel(Services services, Options options, QObject* parent = nullptr);
    ~GatewaySetupWizardViewModel() override;

    GatewaySetupStep step() const { return m_step; }
    void setStep(GatewaySetupStep step);
    const GatewaySetupDraft& draft() const { return m_draft; }

    // Draft fields as the pages write them: stored and announced, nothing more.
    QString aeTitle() const { return m_draft.aeTitle; }
    void setAETitle(const QString& aeTitle);
    QString portText() const { return m_draft.portText; }
    bool advertiseWithBonjour() const { return m_draft.advertiseWithBonjour; }
    void setAdvertiseWithBonjour(bool advertise);
    const std::optional<QString>& destinationFolder() const { return m_draft.destinationFolder; }
    void setDestinationFolder(std::optional<QString> folder);
    QString destinationFolderPath() const { return m_draft.destinationFolder.value_or(QString()); }
    void setDestinationFolderPath(const QString& folder);
    GatewayAutoDeleteMode autoDeleteMode() const { return m_draft.autoDeleteMode; }
    QString autoDeleteValueText() const { return m_draft.autoDeleteValueText; }
    QString accountEmail() const { return m_draft.accountEmail; }
    void setAccountEmail(const QString& email);
    QString accountPassword() const { return m_draft.accountPassword; }
    void setAccountPassword(const QString& password);
    QString listenerAddress() const { return m_draft.listenerAddress; }
    void setListenerAddress(const QString& address);

    const std::optional<QString>& validationMessage() const { return m_validationMessage; }
    QString validationMessageText() const { return m_validationMessage.value_or(QString()); }
    const std::optional<QString>& accountMessage() const { return m_account.message(); }
    QString accountMessageText() const { return m_account.message().value_or(QString()); }
    void setAccountMessage(std::optional<QString> message) { m_account.setMessage(std::move(message)); }
    bool accountMessageIsError() const { return m_account.messageIsError(); }
    void setAccountMessageIsError(bool isError) { m_account.setMessageIsError(isError); }
    bool isApplying() const { return m_isApplying; }
    bool isCheckingPortAvailability() const { return m_portCheck.isChecking(); }
    // From the start of a folder check to its answer; the gates wait for it.
    bool isCheckingFolderAccess() const { return m_folderCheck.isChecking(); }
    const QList<GatewaySetupIssue>& validationIssues() const { return m_validationIssues; }
    const GatewaySetupPreflightResult& summaryPreflightResult() const { return m_summaryPreflightResult; }
    const QList<GatewaySetupPreflightCheck>& summaryPreflightChecks() const { return m_summaryPreflightChecks; }

    std::optional<qint64> parsedPort() const { return m_draft.parsedPort(); }
    std::optional<qint64> parsedAutoDeleteValue() const { return m_draft.parsedAutoDeleteValue(); }
    const std::optional<qint64>& checkedPort() const { return m_portCheck.checkedPort(); }
    const std::optional<bool>& checkedPortAvailable() const { return m_portCheck.checkedPortAvailable(); }
    const std::optional<QString>& listenerStartupFailureMessage() const { return m_listenerStartupFailureMessage; }
    // The listener page clears it on an AE title edit, the local files page on a folder change.
    Q_INVOKABLE void clearListenerStartupFailureMessage();
    // So that the next folder check is not answered from the one-entry cache.
    Q_INVOKABLE void clearCachedFolderValidationPath();

    // Gates of the step machine.
    bool canGoBack() const;
    bool canContinue() const;
    bool canFinish() const;
    // The step's issues; for the summary step, those the preflight checks raise.
    QList<GatewaySetupIssue> issues(GatewaySetupStep step) const;
    std::optional<GatewaySetupIssue> firstBlockingIssue(GatewaySetupStep step) const;
    // Whether a step has a blocking issue of its own or a failed check to be fixed there: the rail
    // does not tick it as done.
    bool stepNeedsAttention(GatewaySetupStep step) const;
    // The summary's settings group: "Ready to Apply", or "Not Ready to Apply" while a check fails.
    QString summaryReadinessTitle() const;
    // Whether the cloud is reached over TLS (a plain-http address is allowed for loopback only).
    bool isCloudConnectionEncrypted() const;
    static bool isEncryptedConnection(const QUrl& baseUrl);
    std::optional<QString> aeTitleHint() const;
    QString aeTitleHintText() const { return aeTitleHint().value_or(QString()); }
    bool aeTitleHasError() const;

    // Recomputes every issue and check; checkPort first checks the port at once, checkFolder starts a
    // check of the folder even when it is unchanged (its answer revalidates again).
    Q_INVOKABLE void refreshValidation(bool checkPort, bool checkFolder);
    // Revalidates the step (after a new check of the folder on the folder's steps) and moves on when it
    // may; otherwise shows why not.
    Q_INVOKABLE void continueFromCurrentStep();
    Q_INVOKABLE void goBack();
    Q_INVOKABLE void revalidateCurrentStep();
    Q_INVOKABLE void showBlockingMessage(GatewaySetupStep step);
    // Moves to the fix's step, does its work and revalidates that step.
    void applyFixAction(GatewaySetupIssueFixAction action);

    // Only the numeric characters are kept; a port edit is probed after the pause.
    Q_INVOKABLE void updatePortText(const QString& text);
    void setAutoDeleteMode(GatewayAutoDeleteMode mode);
    Q_INVOKABLE void updateAutoDeleteValueText(const QString& text);
    Q_INVOKABLE void applyFormattedAETitle();
    Q_INVOKABLE void restoreRecommendedListenerDefaults();
    Q_INVOKABLE void restoreRecommendedLocalDefaults();

    // The port check.
    // The gateway's own running listener holds the port: free; otherwise whether it can be opened.
    bool isPortAvailable(qint64 port) const { return m_portCheck.isAvailable(port); }
    Q_INVOKABLE void checkPortAvailabilityNow();
    Q_INVOKABLE void schedulePortAvailabilityCheck();
    Q_INVOKABLE void suggestAvailablePort();

    // Saves the draft, restarts the listener with it and, once it runs, records setup as completed.
    // True when all of that happened; otherwise validationMessage says why.
    QCoro::Task<bool> apply();
    QCoro::Task<> signIn();
    // Signs out; with afterCheck, once a running sign-in check has ended instead of not at all, for a
    // sign-out that must happen (a refusal of the cloud's terms).
    QCoro::Task<> signOut(bool afterCheck = false);

    // The summary step.
    QList<GatewaySetupSummaryRow> summaryRows() const;
    QString accountSummaryText() const;
    // The setup summary of the current rows and checks.
    QString summaryText(const QDateTime& exportedAt) const;

signals:
    void changed();

private:
    QList<GatewaySetupIssue> listenerIssues() const;
    QList<GatewaySetupIssue> localFilesIssues(bool forceFolderCheck);
    void revalidate(GatewaySetupStep step);
    QCoro::Task<> continueAfterFolderCheck();
    QCoro::Task<bool> finishApply();
    void setValidationMessage(std::optional<QString> message);

    Settings& m_settings;
    Store& m_store;
    BrivelAuthViewModel& m_auth;

    GatewaySetupStep m_step = GatewaySetupStep::welcome;
    GatewaySetupDraft m_draft;
    std::optional<QString> m_validationMessage;
    bool m_isApplying = false;
    QList<GatewaySetupIssue> m_validationIssues;
    GatewaySetupPreflightResult m_summaryPreflightResult;
    QList<GatewaySetupPreflightCheck> m_summaryPreflightChecks;
    std::optional<QString> m_listenerStartupFailureMessage;
    GatewaySetupPortCheck m_portCheck;
    GatewaySetupFolderCheck m_folderCheck;
    GatewaySetupAccountStep m_account;
};

#pragma once

#include "BrivelGateway/Terms/BrivelCloudTermsFlow.h"
#include "BrivelGateway/SetupWizard/GatewaySetupLocalFilesPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStep.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardAnimations.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class BrivelAuthViewModel;
class GatewayBrivelCloudTermsView;
class GatewaySetupAccountPage;
class GatewaySetupListenerPage;
class GatewaySetupStepRail;
class GatewaySetupSummaryExport;
class GatewaySetupSummaryPage;
class GatewaySetupWizardViewModel;
class NotificationCenter;
class QGraphicsOpacityEffect;
class QLabel;
class QPushButton;
class QVariantAnimation;

// The whole content of the setup window: the step rail, the page header, the current page in a
// scrolling area, the model's message line and the footer with Back, Close and the primary action.
// The setup data and its rules are the model's, the cloud's terms a terms flow's and the summary
// export its own model's; the view adds the order of actions behind the primary button, when the terms
// are checked on the account step (when the user is signed in: on entering the step, on signing in, on
// "Continue" and when the cloud asks for them; a required acceptance brings up the terms sheet) and
// the dialogs. Lives on the GUI thread.
class GatewaySetupWizardView : public QWidget {
    Q_OBJECT
public:
    // Asks where to save the summary, offering the file name; none when the user cancels.
    using SaveLocationChooser = std::function<std::optional<QString>(QWidget* parent, const QString& fileName)>;
    using TermsCoordinatorFactory = GatewayBrivelCloudTermsCoordinator::Factory;

    struct Options {
        QUrl brivelMDAppStoreURL;
        bool isBlockingPresentation = false;
        // Without a tray the texts send the user to the dashboard's menu, which carries the tray's actions.
        bool isTrayAvailable = true;
        std::function<void()> onCompleted;
        std::function<void()> onDismissRequested;
        // None: the platform's dialogs.
        GatewaySetupLocalFilesPage::FolderChooser chooseFolder = {};
        SaveLocationChooser chooseSaveLocation = {};
        std::function<QDateTime()> now = {};
        // None: a coordinator over the cloud's terms endpoints for this gateway.
        TermsCoordinatorFactory makeTermsCoordinator = {};
        GatewaySetupWizardAnimations animations = {};
    };

    inline static const QString termsAcceptedMessage = QStringLiteral("Brivel Cloud Terms & Conditions accepted.");
    inline static const QString termsDeclinedMessage = GatewayBrivelCloudTermsCoordinator::declinedNotice;

    GatewaySetupWizardView(std::unique_ptr<GatewaySetupWizardViewModel> model, BrivelAuthViewModel& auth,
                           NotificationCenter& notifications, Options options, QWidget* parent = nullptr);
    ~GatewaySetupWizardView() override;

    // The page where a new user gets the viewer application, from the bundle information's
    // "BRIVEL_MD_STORE_URL"; empty unless it is a web address.
    // The save dialog of the summary export: "Export Setup Summary", PDF files only.
    static std::optional<QString> chooseSummaryLocation(QWidget* parent, const QString& fileName);

    GatewaySetupWizardViewModel& viewModel() const { return *m_model; }
    QString taskIdentifier() const;

    // The footer's primary action: "Continue", or "Finish Setup" on the summary. On the account step a
    // signed-in user moves on only once the cloud's terms ask for nothing.
    QCoro::Task<> performPrimaryAction();
    // The terms check of the account step: none elsewhere, a reset when signed out, else the cloud's
    // status, a failure of which becomes the account message. Started when the view appears, whenever
    // taskIdentifier() changes (a restart makes the earlier run's outcome moot) and when the cloud asks
    // for the terms.
    QCoro::Task<> refreshTermsForAccountStep();
    GatewayBrivelCloudTermsCoordinator& termsCoordinator() const { return m_terms->coordinator(); }
    BrivelCloudTermsFlow& terms() const { return *m_terms; }
    // The terms sheet while it is, or was last, presented; none before.
    GatewayBrivelCloudTermsView* termsSheet() const;
    void exportSummaryPDF();

    // The cloud's terms on the account step: while they are checked the connected card says so and
    // "Continue" waits; an acceptance is confirmed in the account message; a decline signs the user out
    // and says why.
    void setCheckingTerms(bool checking);
    bool isCheckingTerms() const;
    void termsAccepted();
    QCoro::Task<> termsDeclined();
    GatewaySetupSummaryExport& summaryExport() const { return *m_summaryExport; }
    bool isExportingSummaryPDF() const;
    QString exportMessage() const;
    bool exportMessageIsError() const;

    GatewaySetupStepRail* rail() const { return m_rail; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* validationLine() const { return m_validation; }
    QPushButton* backButton() const { return m_back; }
    QPushButton* closeButton() const { return m_close; }
    QPushButton* primaryButton() const { return m_primary; }
    QPushButton* exportButton() const { return m_export; }
    GatewaySetupListenerPage* listenerPage() const { return m_listenerPage; }
    GatewaySetupLocalFilesPage* localFilesPage() const { return m_localFilesPage; }
    GatewaySetupAccountPage* accountPage() const { return m_accountPage; }
    GatewaySetupSummaryPage* summaryPage() const { return m_summaryPage; }
    // The page area's opacity, which rises from nothing when the step changes.
    qreal pageOpacity() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildPageColumn();
    QWidget* welcomePage();
    void refresh();
    void fadeInPage();
    void restartAccountStepTaskIfKeyChanged();
    void termsChanged();
    // What the terms flow says goes to the account message.
    void termsSaid();

    std::unique_ptr<GatewaySetupWizardViewModel> m_model;
    BrivelAuthViewModel& m_auth;
    Options m_options;
    bool m_hasAppeared = false;
    std::unique_ptr<BrivelCloudTermsFlow> m_terms;
    QPointer<GatewayBrivelCloudTermsView> m_termsSheet;
    QString m_accountTaskKey;      // the taskIdentifier() the account-step task last ran for
    std::unique_ptr<GatewaySetupSummaryExport> m_summaryExport;

    GatewaySetupStepRail* m_rail = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_export = nullptr;
    QList<QWidget*> m_pages;
    GatewaySetupStep m_shownStep = GatewaySetupStep::welcome;
    QGraphicsOpacityEffect* m_pageFade = nullptr;
    QVariantAnimation* m_pageFadeAnimation = nullptr;
    GatewaySetupListenerPage* m_listenerPage = nullptr;
    GatewaySetupLocalFilesPage* m_localFilesPage = nullptr;
    GatewaySetupAccountPage* m_accountPage = nullptr;
    GatewaySetupSummaryPage* m_summaryPage = nullptr;
    QLabel* m_validation = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_close = nullptr;
    QPushButton* m_primary = nullptr;
};

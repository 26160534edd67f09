/*
 * Builds the setup window's content and keeps it in step with the wizard model, the sign-in model,
 * the terms flow and the summary export. The constructor fills in any missing choosers and the
 * clock, creates the terms flow and the export model, lays out a rounded card holding the step
 * rail, a divider and the page column, and connects each source's change signal to refresh().
 * refresh() is where the widgets read the model: it shows the current page, fades it in when the
 * step changed, sets the header, the message line and the footer buttons, and restarts the account
 * step's terms check when taskIdentifier() changes. No terms check starts from refresh() until
 * showEvent() has marked the view as shown.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupWizardView.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/App/LocalListenerAddress.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "BrivelGateway/Terms/GatewayBrivelCloudTermsView.h"
#include "BrivelGateway/SetupWizard/GatewaySetupAccountPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupListenerPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStepRail.h"
#include "BrivelGateway/SetupWizard/GatewaySetupStepTexts.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryExport.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPage.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardParts.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantAnimation>

using namespace GatewayColors;
namespace Parts = GatewaySetupWizardParts;

namespace {

// A surface of the window: a rounded rectangle or a plain fill.
class Surface : public QWidget {
public:
    // Radius 0 gives a plain filled rectangle, which is how the dividers and the page column use
    // it.
    Surface(QColor fill, qreal radius) : m_fill(fill), m_radius(radius) {}

protected:
    // No pen, so only the fill is drawn and the shape has no outline.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        painter.drawRoundedRect(rect(), m_radius, m_radius);
    }

private:
    QColor m_fill;
    qreal m_radius;
};

// One pixel thick across the given orientation; the layout stretches it along the other.
QWidget* wizardDivider(Qt::Orientation orientation)
{
    auto* line = new Surface(white(0.08), 0);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

const QStringList configuresLines{
    QStringLiteral("DIMSE listener identity and network port."),
    QStringLiteral("Local incoming file storage and retention policy."),
    QStringLiteral("Brivel account sign-in (optional now, required for cloud sync)."),
};
// The platform's network permission line has no counterpart here.
QStringList privacyLines(bool isTrayAvailable)
{
    // menuPlace() picks where the wizard can be rerun from, which depends on whether a tray
    // exists.
    return {QStringLiteral("Enabling Bonjour publishes this listener on your local network."),
            QStringLiteral("You can rerun this wizard any time from Preferences or %1.")
                .arg(GatewaySetupAccountPage::menuPlace(isTrayAvailable))};
}

} // namespace

GatewaySetupWizardView::GatewaySetupWizardView(std::unique_ptr<GatewaySetupWizardViewModel> model,
                                               BrivelAuthViewModel& auth, NotificationCenter& notifications,
                                               Options options, QWidget* parent)
    : QWidget(parent), m_model(std::move(model)), m_auth(auth), m_options(std::move(options))
{
    // The options are completed before buildPageColumn() hands chooseFolder to the local files
    // page, so the page never receives an empty chooser.
    if (!m_options.chooseFolder)
        m_options.chooseFolder = [this](const QString& start) { return GatewaySetupLocalFilesPage::chooseFolder(this, start); };
    if (!m_options.chooseSaveLocation)
        m_options.chooseSaveLocation = &GatewaySetupWizardView::chooseSummaryLocation;
    if (!m_options.now)
        m_options.now = [] { return QDateTime::currentDateTimeUtc(); };
    // m_terms is declared after m_model and is destroyed before it, so the raw model pointer in
    // signOut stays valid for as long as the flow can call it.
    m_terms = std::make_unique<BrivelCloudTermsFlow>(
        auth, notifications,
        BrivelCloudTermsFlow::Options{.makeCoordinator = m_options.makeTermsCoordinator,
                                      .acceptedMessage = termsAcceptedMessage,
                                      .signOut = [model = m_model.get()] { return model->signOut(true); }});
    m_summaryExport = std::make_unique<GatewaySetupSummaryExport>();
    setPalette(darkPanelPalette());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(20, 20, 20, 20);
    // Margins of 20 around a black 12 % card with radius 14; the rail, divider and page column sit
    // inside it with no gaps.
    auto* card = new Surface(black(0.12), 14);
    outer->addWidget(card);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = new GatewaySetupStepRail(m_options.animations);
    row->addWidget(m_rail);
    row->addWidget(wizardDivider(Qt::Vertical));
    // Stretch 1 gives the page column all the spare width, so the rail keeps its own size.
    row->addWidget(buildPageColumn(), 1);

    connect(m_model.get(), &GatewaySetupWizardViewModel::changed, this, &GatewaySetupWizardView::refresh);
    connect(&m_auth, &BrivelAuthViewModel::changed, this, &GatewaySetupWizardView::refresh);
    connect(m_terms.get(), &BrivelCloudTermsFlow::changed, this, &GatewaySetupWizardView::termsChanged);
    connect(m_terms.get(), &BrivelCloudTermsFlow::said, this, &GatewaySetupWizardView::termsSaid);
    // The summary page's message is set before refresh(), which re-enables the export button once
    // exporting ends.
    connect(m_summaryExport.get(), &GatewaySetupSummaryExport::changed, this, [this] {
        m_summaryPage->setExportMessage(m_summaryExport->message(), m_summaryExport->messageIsError());
        refresh();
    });
    // Whatever page is open: the account step is where the terms are dealt with.
    notifications.addObserver(NotificationNames::brivelCloudTermsRequired, this, [this](const QVariantMap&) {
        // setStep() emits changed, so refresh() has already switched to the account page when the
        // check starts.
        m_model->setStep(GatewaySetupStep::brivelAccount);
        refreshTermsForAccountStep();
    });
    // Fills the widgets before the first show; no terms check starts here, since m_hasAppeared is
    // still false.
    refresh();
}

GatewaySetupWizardView::~GatewaySetupWizardView()
{
    delete m_termsSheet;   // it shows the coordinator, which goes before the child widgets do
}

// A modal save dialog; a cancel or an empty selection gives no location, otherwise the first
// selected path.
std::optional<QString> GatewaySetupWizardView::chooseSummaryLocation(QWidget* parent, const QString& fileName)
{
    QFileDialog dialog(parent, QStringLiteral("Export Setup Summary"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilter(QStringLiteral("PDF files (*.pdf)"));
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    dialog.setLabelText(QFileDialog::Accept, QStringLiteral("Export"));
    // In the user's documents, not wherever the gateway was started from.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Falls back to the home folder when the documents location does not exist.
    dialog.setDirectory(QDir(documents).exists() ? documents : QDir::homePath());
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first();
}

// Stacks the header, a divider, the scrolling pages, the message line, another divider and the
// footer.
QWidget* GatewaySetupWizardView::buildPageColumn()
{
    auto* column = new Surface(white(0.03), 0);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(24, 18, 24, 18);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = Parts::label({}, 24, QFont::DemiBold, white());
    m_subtitle = Parts::label({}, 13, QFont::Normal, white(0.68), true);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_export = new QPushButton;
    m_export->setIcon(GatewaySymbols::icon(GatewaySymbols::squareAndArrowUp, white(0.9), 14));
    m_export->setToolTip(QStringLiteral("Export PDF"));
    m_export->setMinimumSize(36, 32);
    connect(m_export, &QPushButton::clicked, this, &GatewaySetupWizardView::exportSummaryPDF);
    header->addWidget(m_export, 0, Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(wizardDivider(Qt::Horizontal));

    // The content tracks the viewport's width and there is no horizontal bar, so wrapping labels
    // wrap instead of scrolling sideways.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Neither the viewport nor the content fills a background, so the column's own fill shows
    // through.
    scroll->viewport()->setAutoFillBackground(false);
    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* pages = new QVBoxLayout(content);
    pages->setContentsMargins(24, 24, 24, 24);
    m_listenerPage = new GatewaySetupListenerPage(*m_model);
    m_localFilesPage = new GatewaySetupLocalFilesPage(*m_model, m_options.chooseFolder);
    m_accountPage =
        new GatewaySetupAccountPage(*m_model, m_auth, m_options.brivelMDAppStoreURL, m_options.isTrayAvailable);
    m_summaryPage = new GatewaySetupSummaryPage(*m_model);
    // refresh() shows the page whose index equals the step's raw value, so this order must match
    // the steps' order.
    m_pages = {welcomePage(), m_listenerPage, m_localFilesPage, m_accountPage, m_summaryPage};
    for (QWidget* page : std::as_const(m_pages))
        pages->addWidget(page);
    // The stretch keeps the single visible page at the top of the scrolling area.
    pages->addStretch(1);
    // The effect sits on the content widget, so it fades whichever page is visible.
    m_pageFade = new QGraphicsOpacityEffect(content);
    m_pageFade->setEnabled(false);   // drawn through the effect only while the page fades in
    content->setGraphicsEffect(m_pageFade);
    m_pageFadeAnimation = new QVariantAnimation(this);
    // A duration of zero or less turns fading off in fadeInPage().
    m_pageFadeAnimation->setDuration(int(m_options.animations.page.count()));
    m_pageFadeAnimation->setEasingCurve(GatewaySetupWizardAnimations::easeInOut());
    m_pageFadeAnimation->setStartValue(0.0);
    m_pageFadeAnimation->setEndValue(1.0);
    connect(m_pageFadeAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { m_pageFade->setOpacity(value.toReal()); });
    // Switching the effect off at the end lets the content paint directly again.
    connect(m_pageFadeAnimation, &QVariantAnimation::finished, this, [this] { m_pageFade->setEnabled(false); });
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);

    m_validation = Parts::label({}, 12, QFont::Medium, withOpacity(red(), 0.95), true);
    m_validation->setContentsMargins(24, 0, 24, 8);
    layout->addWidget(m_validation);
    layout->addWidget(wizardDivider(Qt::Horizontal));

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(24, 16, 24, 16);
    footer->setSpacing(10);
    m_back = new QPushButton(QStringLiteral("Back"));
    connect(m_back, &QPushButton::clicked, this, [this] { m_model->goBack(); });
    footer->addWidget(m_back);
    footer->addStretch(1);
    // In a blocking presentation there is no Close button and m_close stays null, which the loop
    // below and refresh() allow for.
    if (!m_options.isBlockingPresentation) {
        m_close = new QPushButton(QStringLiteral("Close"));
        connect(m_close, &QPushButton::clicked, this, [this] {
            if (m_options.onDismissRequested)
                m_options.onDismissRequested();
        });
        footer->addWidget(m_close);
    }
    m_primary = new QPushButton;
    m_primary->setDefault(true);
    connect(m_primary, &QPushButton::clicked, this, [this] { performPrimaryAction(); });
    footer->addWidget(m_primary);
    for (QPushButton* button : {m_back, m_close, m_primary})
        if (button)
            button->setMinimumHeight(32);
    // Room around the longer of the primary button's two titles, so neither touches its edges.
    m_primary->setMinimumWidth(m_primary->fontMetrics().horizontalAdvance(QStringLiteral("Finish Setup")) + 40);
    layout->addLayout(footer);
    return column;
}

// Built once; only the tray flag varies its text.
QWidget* GatewaySetupWizardView::welcomePage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    column->addWidget(Parts::label(QStringLiteral("Welcome to Brivel Gateway. This setup takes about 2-3 minutes and "
                                                  "prepares your local listener, storage, and Brivel Cloud connectivity."),
                                   15, QFont::Normal, white(0.9), true));
    column->addWidget(Parts::infoCard(GatewaySymbols::checkmarkShieldFill, QStringLiteral("What this wizard configures"),
                                      configuresLines));
    column->addWidget(Parts::infoCard(GatewaySymbols::lockShieldFill, QStringLiteral("Privacy and network note"),
                                      privacyLines(m_options.isTrayAvailable)));
    column->addStretch(1);
    return page;
}

// The step's raw value and the sign-in state, e.g. "3-signed_in"; a change of either makes a new
// key.
QString GatewaySetupWizardView::taskIdentifier() const
{
    return QStringLiteral("%1-%2").arg(QString::number(GatewaySetupSteps::rawValue(m_model->step())),
                                       m_auth.state().signedIn ? QStringLiteral("signed_in")
                                                               : QStringLiteral("signed_out"));
}

// refresh() follows so that the primary button can take the new waiting state into account.
void GatewaySetupWizardView::setCheckingTerms(bool checking)
{
    m_accountPage->setCheckingTerms(checking);
    refresh();
}

bool GatewaySetupWizardView::isCheckingTerms() const
{
    return m_accountPage->isCheckingTerms();
}

void GatewaySetupWizardView::termsAccepted()
{
    m_terms->accepted();
}

QCoro::Task<> GatewaySetupWizardView::termsDeclined()
{
    return m_terms->declined();
}

// Copies the flow's latest message and error flag into the model's account message.
void GatewaySetupWizardView::termsSaid()
{
    m_model->setAccountMessage(m_terms->message());
    m_model->setAccountMessageIsError(m_terms->messageIsError());
}

// Returns at once off the account step, so a key change elsewhere only restarts the flow.
QCoro::Task<> GatewaySetupWizardView::refreshTermsForAccountStep()
{
    if (m_model->step() != GatewaySetupStep::brivelAccount)
        co_return;
    co_await m_terms->check();
}

// Called at the end of every refresh(); the key comparison keeps the flow from restarting unless
// the step or the sign-in state changed. The key always contains "-", so the first call after
// showing never matches the empty initial key and always starts a check.
void GatewaySetupWizardView::restartAccountStepTaskIfKeyChanged()
{
    if (!m_hasAppeared)
        return;
    const QString key = taskIdentifier();
    if (key == m_accountTaskKey)
        return;
    m_accountTaskKey = key;
    m_terms->restart();
    refreshTermsForAccountStep();
}

GatewayBrivelCloudTermsView* GatewaySetupWizardView::termsSheet() const
{
    return m_termsSheet;
}

// Passes the current sheet and the flow's coordinator to present(), with callbacks that send an
// acceptance or a decline back through this view.
void GatewaySetupWizardView::termsChanged()
{
    setCheckingTerms(m_terms->isChecking());
    GatewayBrivelCloudTermsView::present(
        m_termsSheet, m_terms->coordinator(), this, [this] { termsAccepted(); }, [this] { termsDeclined(); });
}

// With the effect off the content is drawn directly, so the page counts as fully opaque.
qreal GatewaySetupWizardView::pageOpacity() const
{
    return m_pageFade->isEnabled() ? m_pageFade->opacity() : 1.0;
}

// Stopping first makes a second step change restart the fade from 0; with no duration the effect
// stays off and the page appears at once.
void GatewaySetupWizardView::fadeInPage()
{
    m_pageFadeAnimation->stop();
    if (m_pageFadeAnimation->duration() <= 0)
        return;
    m_pageFade->setOpacity(0);
    m_pageFade->setEnabled(true);
    m_pageFadeAnimation->start();
}

void GatewaySetupWizardView::refresh()
{
    const GatewaySetupStep step = m_model->step();
    // m_shownStep starts on the welcome step, so an initial refresh on that step does not fade.
    if (step != m_shownStep) {
        m_shownStep = step;
        fadeInPage();
    }
    const bool onSummary = step == GatewaySetupStep::summary;
    m_rail->setStep(step);
    // Every step with a blocking issue, including those that only the summary's preflight reports,
    // is marked on the rail.
    QList<GatewaySetupStep> needingAttention;
    for (const GatewaySetupStep candidate : GatewaySetupSteps::all()) {
        if (m_model->stepNeedsAttention(candidate))
            needingAttention << candidate;
    }
    m_rail->setStepsNeedingAttention(needingAttention);
    m_title->setText(GatewaySetupStepTexts::pageTitle(step));
    m_subtitle->setText(GatewaySetupStepTexts::pageSubtitle(step));
    m_export->setVisible(onSummary);
    m_export->setEnabled(!m_summaryExport->isExporting());
    // Only the page whose index matches the step's raw value stays visible.
    for (qsizetype index = 0; index < m_pages.size(); ++index)
        m_pages.at(index)->setVisible(index == GatewaySetupSteps::rawValue(step));
    m_listenerPage->refresh();
    m_localFilesPage->refresh();
    m_accountPage->refresh();
    m_summaryPage->refresh();

    const QString message = m_model->validationMessageText();
    m_validation->setText(message);
    m_validation->setVisible(!message.isEmpty());

    const bool applying = m_model->isApplying();
    m_back->setEnabled(m_model->canGoBack() && !applying);
    if (m_close)
        m_close->setEnabled(!applying);
    m_primary->setText(onSummary ? QStringLiteral("Finish Setup") : QStringLiteral("Continue"));
    // On the account step "Continue" waits while the terms are checked, even when the model would
    // allow it.
    const bool waitsForTerms = step == GatewaySetupStep::brivelAccount && isCheckingTerms();
    m_primary->setEnabled(!applying && !waitsForTerms && (onSummary ? m_model->canFinish() : m_model->canContinue()));
    // Last, so the widgets already show the new step when a terms check starts.
    restartAccountStepTaskIfKeyChanged();
}

// Three paths: a signed-in account step waits for the terms, other steps before the summary move
// on, and the summary applies.
QCoro::Task<> GatewaySetupWizardView::performPrimaryAction()
{
    // The view may be deleted during either await; self then becomes null and nothing more is
    // touched.
    QPointer<GatewaySetupWizardView> self(this);
    if (m_model->step() == GatewaySetupStep::brivelAccount && m_auth.state().signedIn) {
        // True when the cloud's terms need no acceptance.
        const bool nothingToAccept = co_await m_terms->checkBeforeMovingOn();
        // The user may have gone back or signed out meanwhile: only this step moves on.
        if (self && nothingToAccept && m_model->step() == GatewaySetupStep::brivelAccount && m_auth.state().signedIn)
            m_model->continueFromCurrentStep();
        co_return;
    }
    if (m_model->step() != GatewaySetupStep::summary) {
        m_model->continueFromCurrentStep();
        co_return;
    }
    // onCompleted runs only when the apply succeeded and the view still exists.
    const bool applied = co_await m_model->apply();
    if (self && applied && m_options.onCompleted)
        m_options.onCompleted();
}

// The export model builds the text for the export time from m_options.now() and asks through the
// chooser where to save it; its changed signal brings the outcome back.
void GatewaySetupWizardView::exportSummaryPDF()
{
    m_summaryExport->exportSummary([this](const QDateTime& exportedAt) { return m_model->summaryText(exportedAt); },
                                   m_options.now(),
                                   [this](const QString& fileName) { return m_options.chooseSaveLocation(this, fileName); });
}

bool GatewaySetupWizardView::isExportingSummaryPDF() const
{
    return m_summaryExport->isExporting();
}

QString GatewaySetupWizardView::exportMessage() const
{
    return m_summaryExport->message();
}

bool GatewaySetupWizardView::exportMessageIsError() const
{
    return m_summaryExport->messageIsError();
}

// A fixed dark diagonal gradient behind the rounded card.
void GatewaySetupWizardView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QLinearGradient gradient(rect().topLeft(), rect().bottomRight());
    gradient.setColorAt(0, QColor::fromRgbF(0.08f, 0.10f, 0.14f));
    gradient.setColorAt(1, QColor::fromRgbF(0.13f, 0.16f, 0.21f));
    painter.fillRect(rect(), gradient);
}

// Only the first show acts: it fills in the listener address for the parsed port, starts the
// rail's pulse and runs the first terms check.
void GatewaySetupWizardView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_hasAppeared)
        return;
    m_hasAppeared = true;
    m_model->setListenerAddress(localListenerEndpointText(m_model->parsedPort()));
    m_rail->setPulseActive(true);
    restartAccountStepTaskIfKeyChanged();
}

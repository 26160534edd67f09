/*
 * Builds the summary page once and then redraws only what changed. refresh rereads the readiness
 * title, the summary rows and the preflight checks from the view model. It rebuilds a section's
 * widgets only when the new list differs from the copy kept of what is shown. The export message
 * line sits hidden at the top until setExportMessage gives it text. The Fix buttons in the check
 * rows call back into the model's applyFixAction.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPage.h"

#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardParts.h"
#include "BrivelGateway/SetupWizard/GatewaySetupWizardViewModel.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace GatewayColors;
namespace Parts = GatewaySetupWizardParts;

GatewaySetupSummaryPage::GatewaySetupSummaryPage(GatewaySetupWizardViewModel& model, QWidget* parent)
    : QWidget(parent), m_model(model)
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(14);
    // First on the page, under the Export button, so the result shows whole without scrolling.
    m_exportMessage = Parts::label({}, 12, QFont::Medium, withOpacity(green(), 0.9), true);
    m_exportMessage->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_exportMessage->hide();
    page->addWidget(m_exportMessage);
    page->addWidget(Parts::infoCard(
        GatewaySymbols::checkmarkSealFill, QStringLiteral("Settings to be Applied"),
        {QStringLiteral("Review these values before finishing setup."),
         QStringLiteral("When you click Finish Setup, Brivel Gateway saves these settings and restarts the listener.")}));

    QVBoxLayout* ready = nullptr;
    QWidget* readyBox = Parts::groupBox(m_model.summaryReadinessTitle(), 8, &ready);
    // At this point the group box's title is its only label, so findChild finds it and later
    // refreshes can retitle the box.
    m_readinessTitle = readyBox->findChild<QLabel*>();
    page->addWidget(readyBox);
    ready->addWidget(Parts::label(QStringLiteral("Setup Summary"), 14, QFont::DemiBold, white(0.92)));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    ready->addLayout(m_rows);

    page->addWidget(Parts::groupBox(QStringLiteral("Preflight Checks"), 8, &m_checks));

    page->addStretch(1);
    refresh();
}

void GatewaySetupSummaryPage::refresh()
{
    m_readinessTitle->setText(m_model.summaryReadinessTitle());
    const QList<GatewaySetupSummaryRow> rows = m_model.summaryRows();
    // Comparing against the shown copy skips tearing down and recreating identical rows, which
    // would also drop any text the user has selected in a value label.
    if (rows != m_shownRows) {
        Parts::clear(*m_rows);
        for (const GatewaySetupSummaryRow& row : rows)
            m_rows->addWidget(Parts::summaryValueRow(row.title, row.value));
        m_shownRows = rows;
    }
    const QList<GatewaySetupPreflightCheck>& checks = m_model.summaryPreflightChecks();
    if (checks != m_shownChecks) {
        Parts::clear(*m_checks);
        for (const GatewaySetupPreflightCheck& check : checks)
            m_checks->addWidget(Parts::preflightCheckRow(check, [this](GatewaySetupIssueFixAction action) {
                m_model.applyFixAction(action);
            }));
        m_shownChecks = checks;
    }
}

void GatewaySetupSummaryPage::setExportMessage(const QString& message, bool isError)
{
    m_exportMessage->setText(message);
    m_exportMessage->setVisible(!message.isEmpty());
    // The colour is set through the style sheet on every call, so it switches between red for
    // errors and green for success as each message arrives.
    m_exportMessage->setStyleSheet(QStringLiteral("color: %1;").arg(
        (isError ? withOpacity(red(), 0.92) : withOpacity(green(), 0.9)).name(QColor::HexArgb)));
}

#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupPreflightCheck.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryRow.h"

#include <QList>
#include <QWidget>

class GatewaySetupWizardViewModel;
class QLabel;
class QVBoxLayout;

// The summary page: what "Finish Setup" will save, the preflight checks, and the line of the last
// summary export.
class GatewaySetupSummaryPage : public QWidget {
    Q_OBJECT
public:
    explicit GatewaySetupSummaryPage(GatewaySetupWizardViewModel& model, QWidget* parent = nullptr);

    void refresh();
    // The export's result line; an empty message hides it.
    void setExportMessage(const QString& message, bool isError);
    QLabel* exportMessageLine() const { return m_exportMessage; }

private:
    GatewaySetupWizardViewModel& m_model;
    QVBoxLayout* m_rows;
    QVBoxLayout* m_checks;
    QLabel* m_exportMessage;
    QLabel* m_readinessTitle = nullptr;
    QList<GatewaySetupSummaryRow> m_shownRows;
    QList<GatewaySetupPreflightCheck> m_shownChecks;
};

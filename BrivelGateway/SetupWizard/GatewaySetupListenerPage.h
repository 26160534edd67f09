#pragma once

#include "BrivelGateway/SetupWizard/GatewaySetupIssue.h"

#include <QList>
#include <QWidget>

class ActivityIndicator;
class GatewaySetupWizardViewModel;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The listener page: the AE title, port and Bonjour fields, the address modalities must use with its
// Copy button, the static address advice and the listener step's checks. Every edit goes to the model.
class GatewaySetupListenerPage : public QWidget {
    Q_OBJECT
public:
    explicit GatewaySetupListenerPage(GatewaySetupWizardViewModel& model, QWidget* parent = nullptr);

    // Shows the model's current values.
    void refresh();

    QLineEdit* aeTitleField() const { return m_aeTitle; }
    QLineEdit* portField() const { return m_port; }
    QPushButton* nextAvailablePortButton() const { return m_nextPort; }

private:
    void continueOrRevalidate();

    GatewaySetupWizardViewModel& m_model;
    QLineEdit* m_aeTitle;
    QLabel* m_aeTitleHint;
    QLineEdit* m_port;
    QWidget* m_portLine;
    ActivityIndicator* m_portSpinner;
    QLabel* m_portMessage;
    QPushButton* m_nextPort;
    QCheckBox* m_bonjour;
    QLabel* m_address;
    QWidget* m_checks;
    QVBoxLayout* m_checkRows;
    QList<GatewaySetupIssue> m_shownChecks;
};

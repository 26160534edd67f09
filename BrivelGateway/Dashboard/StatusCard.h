#pragma once

#include "BrivelGateway/Dashboard/CardFrame.h"

class ActivityIndicator;
class CardActionButton;
class CardValueRow;
class FittingLabel;
class QAbstractButton;
class QLabel;
class QStackedLayout;
class StatusCardViewModel;
struct DashboardServices;

// The dashboard's "Brivel Cloud Status" card: whether the gateway can upload, who is signed in, the
// last reachability check with its re-check button, and signing in or out. Shows its view model,
// which it owns, and calls its actions; each showing runs the view model's appearance.
class StatusCard : public CardFrame {
    Q_OBJECT
public:
    explicit StatusCard(const DashboardServices& services, QWidget* parent = nullptr);
    ~StatusCard() override;

    StatusCardViewModel& model() { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeAccountRow();
    QWidget* makeReachabilityRow();
    void showState();

    StatusCardViewModel* m_model;   // a child of this widget
    QAbstractButton* m_refresh = nullptr;
    CardValueRow* m_state = nullptr;
    QLabel* m_accountSymbol = nullptr;
    QLabel* m_account = nullptr;
    ActivityIndicator* m_spinner = nullptr;
    QStackedLayout* m_indicatorStack = nullptr;   // the sign, or the spinner while a check runs
    QLabel* m_indicator = nullptr;
    FittingLabel* m_statusLine = nullptr;
    QLabel* m_lastChecked = nullptr;   // a failure's sentence may take a second line
    CardActionButton* m_action = nullptr;
};

#pragma once

#include "BrivelGateway/App/GatewayAlert.h"
#include "BrivelGateway/Dashboard/GatewayLogsScreenModel.h"

#include <QWidget>

class CapsuleButton;
class DashboardButton;
class GatewayAlerts;
class GatewayLogListModel;
class GatewayLogListView;
class GatewayLogRowDelegate;
class LogFilterMenuButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class ToggleSwitch;
class UserDefaults;

// The dashboard's Logs screen: the transfer log newest first under a header and a filter bar, with
// the refresh, folder, reset, delete and auto-refresh controls. A thin layer over its screen model;
// the log is read and filtered off the GUI thread.
class GatewayLogsView : public QWidget {
    Q_OBJECT
public:
    GatewayLogsView(UserDefaults& defaults, GatewayAlerts& alerts, GatewayLogsViewModel::Options options = {},
                    QWidget* parent = nullptr);

    GatewayLogsScreenModel& model() { return m_model; }
    // "Delete All Logs?" with Delete and Cancel.
    static GatewayAlert deleteAlert();
    GatewayLogListView& list() { return *m_list; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeFilterBar();
    QWidget* makeErrorContent();
    QWidget* makeEmptyContent();
    void refresh();
    void askToDeleteLogs();

    GatewayLogsScreenModel m_model;
    GatewayAlerts& m_alerts;
    GatewayLogListModel* m_listModel;
    GatewayLogRowDelegate* m_delegate;
    QLabel* m_lastRefresh = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    LogFilterMenuButton* m_levelMenu = nullptr;
    LogFilterMenuButton* m_categoryMenu = nullptr;
    ToggleSwitch* m_autoRefresh = nullptr;
    QStackedWidget* m_content = nullptr;
    QLabel* m_errorMessage = nullptr;
    QLabel* m_emptyText = nullptr;
    GatewayLogListView* m_list = nullptr;
    QWidget* m_errorPage = nullptr;
    QWidget* m_emptyPage = nullptr;
};

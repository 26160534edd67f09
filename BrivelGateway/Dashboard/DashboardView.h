#pragma once

#include "BrivelGateway/Dashboard/DashboardServices.h"

#include <QWidget>

#include <functional>
#include <memory>

class DashboardTabButton;
class DashboardViewModel;
class QLabel;
class QStackedLayout;

// The dashboard window's content: the header with its two tabs over the overview (the four status
// cards, the transfer chart and the row of buttons) or the transfer log screen. It refreshes the
// shared state when it is shown, when the application becomes active and when its window becomes
// key, and puts up the sign-in sheet while the shared state asks for it. Lives on the GUI thread.
class QPainter;

class DashboardView : public QWidget {
    Q_OBJECT
public:
    // Puts the sign-in sheet over the dashboard; the sheet clears the shared flag when it closes.
    using SignInSheetPresenter = std::function<void(QWidget& dashboard)>;

    static constexpr QSize minimumContentSize{900, 740};
    inline static const QString overviewTabTitle = QStringLiteral("Dashboard");
    inline static const QString logsTabTitle = QStringLiteral("Logs");

    explicit DashboardView(const DashboardServices& services, SignInSheetPresenter presentSignInSheet = {},
                           QWidget* parent = nullptr);
    ~DashboardView() override;

    DashboardViewModel& model() { return *m_model; }
    // The screen shown now: the overview, or the log screen while the logs are selected.
    QWidget* currentScreen() const;
    // The window's dark gradient behind every screen.
    static void paintBackground(QPainter& painter, const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeOverview();
    void showSelectedScreen();
    void presentSignInSheetWhenAsked();

    DashboardServices m_services;
    SignInSheetPresenter m_presentSignInSheet;
    std::unique_ptr<DashboardViewModel> m_model;
    QLabel* m_subtitle = nullptr;
    DashboardTabButton* m_overviewTab = nullptr;
    DashboardTabButton* m_logsTab = nullptr;
    QStackedLayout* m_screens = nullptr;
    QWidget* m_overview = nullptr;
    QWidget* m_logs = nullptr;   // made anew each time the logs are selected
    bool m_isSignInSheetUp = false;
};

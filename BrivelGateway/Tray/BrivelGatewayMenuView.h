#pragma once

#include <QWidget>

class ActivityIndicator;
class BrivelGatewayMenuViewModel;
class QLabel;
class QPushButton;
class RoundedCard;
class ToggleSwitch;

// The tray icon's popover content: one scrolling column on a dark panel with the header, the update
// notice, the sign-in state and its buttons, the cloud status, the counters, the listener card and
// the buttons that ask for the windows. Shows the view model's state and calls its actions.
class BrivelGatewayMenuView : public QWidget {
    Q_OBJECT
public:
    static constexpr int fixedWidth = 340;

    explicit BrivelGatewayMenuView(BrivelGatewayMenuViewModel& model, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct CounterRow {
        QLabel* symbol = nullptr;
        QLabel* count = nullptr;
    };

    QWidget* makeHeader();
    QWidget* makeUpdateNotice();
    QWidget* makeReceivedFilesNotice();
    QWidget* makeAccountBlock();
    QWidget* makeCloudRow();
    QWidget* makeCounterRow(const QString& symbol, const QColor& color, const QString& title, CounterRow& row);
    QWidget* makeListenerCard();
    QWidget* makeBottomRow();
    void showState();
    QPixmap symbol(const QString& name, const QColor& color) const;

    BrivelGatewayMenuViewModel& m_model;
    QWidget* m_updateNotice = nullptr;
    QWidget* m_updateDivider = nullptr;
    QLabel* m_updateMessage = nullptr;
    QWidget* m_receivedFilesNotice = nullptr;
    QWidget* m_receivedFilesDivider = nullptr;
    QLabel* m_receivedFilesMessage = nullptr;
    ActivityIndicator* m_signInIndicator = nullptr;
    QLabel* m_signInSymbol = nullptr;
    QLabel* m_signInStatus = nullptr;
    QWidget* m_checkingButtons = nullptr;
    QWidget* m_signedOutButtons = nullptr;
    QWidget* m_signedInButtons = nullptr;
    QLabel* m_cloudSymbol = nullptr;
    QLabel* m_cloudStatus = nullptr;
    CounterRow m_received;
    CounterRow m_uploaded;
    CounterRow m_failures;
    RoundedCard* m_listenerCard = nullptr;
    ToggleSwitch* m_listenerSwitch = nullptr;
    QLabel* m_listenerAction = nullptr;
    QLabel* m_listenerStatus = nullptr;
    QPushButton* m_checkForUpdates = nullptr;
};

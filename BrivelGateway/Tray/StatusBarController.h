#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class BrivelGatewayMenuView;
class BrivelGatewayMenuViewModel;
class QSystemTrayIcon;
class QWidget;

// The tray icon and its popover. A click on the icon opens the popover beside it; a second click,
// or a click anywhere else, closes it. Each opening runs the popover's appearance task. Made once
// at launch, lives on the GUI thread until the end.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    static constexpr QSize popoverSize{340, 500};
    // A toggle this soon after the popover closed by a click elsewhere was that same click reaching the icon.
    static constexpr std::chrono::milliseconds reopenGuard{300};

    explicit StatusBarController(QObject* parent = nullptr);   // with the application object's services
    // The view model is owned by the controller; an empty clock is the system's steady clock.
    StatusBarController(std::unique_ptr<BrivelGatewayMenuViewModel> model, Clock clock, QObject* parent = nullptr);
    ~StatusBarController() override;

    QSystemTrayIcon& statusItem() { return *m_statusItem; }
    QWidget& popover() { return *m_popover; }
    BrivelGatewayMenuViewModel& menu() { return *m_model; }
    bool isPopoverShown() const;

    // Shows the popover by the icon when it is hidden, closes it when it is shown.
    void togglePopover();
    // Closes the popover, as its actions that open a window do.
    void closePopover();

    // Where the popover goes: below the icon (above it when the icon is in the lower half of the
    // screen), centred on it, or at the cursor when the icon's place is unknown; always inside the
    // screen's available area.
    static QRect popoverGeometry(QSize size, QRect icon, QPoint cursor, QRect available);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::chrono::steady_clock::time_point now() const;

    std::unique_ptr<BrivelGatewayMenuViewModel> m_model;
    Clock m_clock;
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QWidget> m_popover;
    BrivelGatewayMenuView* m_view = nullptr;   // a child of the popover
    bool m_closing = false;
    std::optional<std::chrono::steady_clock::time_point> m_closedElsewhereAt;
};

#pragma once

#include <QObject>

#include <memory>

class QSystemTrayIcon;
class QWidget;

// The tray icon and its popover. A click on the icon opens the popover beside it; a second click,
// or a click anywhere else, closes it. Made once at launch, lives on the GUI thread until the end.
class StatusBarController : public QObject {
    Q_OBJECT
public:
    explicit StatusBarController(QObject* parent = nullptr);
    ~StatusBarController() override;

    QSystemTrayIcon& statusItem() { return *m_statusItem; }
    QWidget& popover() { return *m_popover; }
    bool isPopoverShown() const;

    // Shows the popover by the icon when it is hidden, closes it when it is shown.
    void togglePopover();

private:
    std::unique_ptr<QSystemTrayIcon> m_statusItem;
    std::unique_ptr<QWidget> m_popover;
};

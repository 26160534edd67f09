#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Tells when the window it watches is asked to close; the gateway's windows always accept. Owned by
// the window, so it goes with it. Lives on the GUI thread.
class WindowCloseWatcher final : public QObject {
public:
    // Watches the window and calls closed when it is asked to close; the window owns the watcher.
    static void watch(QWidget& window, std::function<void()> closed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WindowCloseWatcher(QWidget& window, std::function<void()> closed);

    std::function<void()> m_closed;
};

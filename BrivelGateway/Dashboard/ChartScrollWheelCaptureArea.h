#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QWindow;

// Watches the wheel events of its window and hands the vertical movement of those over its own
// area to onScroll. It lets every event through, so a scrolling view around it still scrolls, and
// takes no clicks or hovering, so the widgets under it get them.
class ChartScrollWheelCaptureArea : public QWidget {
    Q_OBJECT
public:
    using ScrollCallback = std::function<void(double)>;

    // A wheel notch (120 eighths of a degree) of a wheel without pixel deltas counts as this many
    // pixels.
    static constexpr double pixelsPerNotch = 10;

    explicit ChartScrollWheelCaptureArea(QWidget* parent = nullptr);
    ~ChartScrollWheelCaptureArea() override;

    void setOnScroll(ScrollCallback onScroll) { m_onScroll = std::move(onScroll); }

    // The vertical movement in pixels a wheel event stands for: its pixel delta when it has one
    // (touchpads), else its angle in notches times pixelsPerNotch; none when it moves sideways at
    // least as much as up or down, or not at all.
    static std::optional<double> verticalScrollDelta(const QPoint& pixelDelta, const QPoint& angleDelta);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void installMonitor();
    void removeMonitor();

    ScrollCallback m_onScroll;
    QPointer<QWindow> m_monitoredWindow;
};

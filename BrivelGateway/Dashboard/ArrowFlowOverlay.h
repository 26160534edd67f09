#pragma once

#include <QTimer>
#include <QWidget>

#include <functional>

// Columns of faint arrows drifting over a card while it works. Laid over the whole card, it never
// takes the pointer; while inactive it draws nothing, while active it redraws at most 30 times a
// second. The arrows depend only on the clock, so they continue from the current time whenever they
// reappear. They fade in and out at the top and bottom edges.
class ArrowFlowOverlay : public QWidget {
    Q_OBJECT
public:
    // Seconds since 1 January 2001, 00:00 UTC.
    using Clock = std::function<double()>;

    struct Arrow {
        QPointF centre;
        qreal opacity = 0;
        bool operator==(const Arrow&) const = default;
    };

    bool isActive() const { return m_active; }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    double now() const;

protected:
    ArrowFlowOverlay(const QString& symbol, QWidget* parent);

    // Starts or stops the drawing.
    void setActive(bool active);
    // Where the arrows are at time t on an area w by h.
    virtual QList<Arrow> arrows(qreal width, qreal height, double time) const = 0;

    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    bool m_active = false;
    Clock m_clock;
    QTimer m_frames;
};

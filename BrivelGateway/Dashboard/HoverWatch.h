#pragma once

#include <QObject>

#include <functional>

class QWidget;

// Tells when the pointer enters or leaves a widget, for cards that switch a flag on hover.
class HoverWatch : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(bool hovered)>;

    // Watches target for as long as it lives.
    static void watch(QWidget* target, Handler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverWatch(QWidget* target, Handler handler);

    Handler m_handler;
};

#pragma once

#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

class QGraphicsOpacityEffect;
class QLabel;

// What the received items card shows over itself while files are dragged onto it or their import was
// just started: a dark rounded panel with a dashed bright outline, a symbol, a title and a line on the
// import it leads to. It fades and grows in and out, and never takes the pointer.
class DropImportOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds transition{200};

    explicit DropImportOverlay(QWidget* parent);

    // The dash phase moves the dashes along the outline, in points.
    void setContent(const QString& icon, const QString& title, qreal dashPhase);
    QString title() const;
    // Fades in or out; hidden once faded out.
    void setShown(bool shown);
    bool isShown() const { return m_shown; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void setProgress(qreal progress);

    QLabel* m_icon;
    QLabel* m_title;
    QGraphicsOpacityEffect* m_opacity;
    qreal m_dashPhase = 0;
    qreal m_progress = 0;   // 0 gone, 1 fully shown
    bool m_shown = false;
    QVariantAnimation m_transition;
};

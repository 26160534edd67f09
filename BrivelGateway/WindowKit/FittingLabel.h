#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QList>

// A one-line plain-text label that first shrinks its font, down to a share of its size (tightening
// the letter spacing as it goes, when asked), and only then shortens the text with an ellipsis; a
// shortened text shows whole as a tooltip (unless the label has a tooltip of its own).
class FittingLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittingLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setMinimumScaleFactor(qreal factor) { m_minimumScale = factor; updateGeometry(); update(); }
    void setElideMode(Qt::TextElideMode mode) { m_elideMode = mode; update(); }
    void setTightensLetterSpacing(bool tightens) { m_tightens = tightens; update(); }
    // A stretch of the text that may be shortened, in its own way, while the rest stays whole.
    struct GiveWay {
        qsizetype start = 0;
        qsizetype length = 0;
        Qt::TextElideMode mode = Qt::ElideRight;
    };
    // The stretches that give way, first the first, each only as far as needed (a long UID before
    // a description, so that whose study it is stays); only when they are down to an ellipsis is
    // the whole shortened in the elide mode.
    void setGiveWay(QList<GiveWay> stretches) { m_giveWay = std::move(stretches); update(); }

    // The font and text as drawn at the given width.
    QFont fittedFont(int width) const;
    QString fittedText(int width) const;

    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_minimumScale = 1.0;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    bool m_tightens = false;
    QList<GiveWay> m_giveWay;

    QString elided(const QFontMetrics& metrics, int width) const;
};

#pragma once

#include <QFontMetrics>
#include <QLabel>

// A one-line plain-text label that first shrinks its font, down to a share of its size (tightening
// the letter spacing as it goes, when asked), and only then shortens the text with an ellipsis.
class FittingLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittingLabel(const QString& text = {}, QWidget* parent = nullptr);

    void setMinimumScaleFactor(qreal factor) { m_minimumScale = factor; updateGeometry(); update(); }
    void setElideMode(Qt::TextElideMode mode) { m_elideMode = mode; update(); }
    void setTightensLetterSpacing(bool tightens) { m_tightens = tightens; update(); }
    // The text's first characters stay whole while what follows them gives way (a long UID after
    // the names that say whose study it is); only when they alone do not fit is the whole shortened.
    void setKeptLead(qsizetype characters) { m_keptLead = characters; update(); }

    // The font and text as drawn at the given width.
    QFont fittedFont(int width) const;
    QString fittedText(int width) const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_minimumScale = 1.0;
    Qt::TextElideMode m_elideMode = Qt::ElideRight;
    bool m_tightens = false;
    qsizetype m_keptLead = 0;

    QString elided(const QFontMetrics& metrics, int width) const;
};

#pragma once

#include <QBrush>
#include <QColor>
#include <QPainterPath>
#include <QWidget>

class QVBoxLayout;

// The frame of a status card: a column of its rows, 10 apart and 16 in from every edge, at least 208
// high, on a rounded rectangle filled faint white (or a card's own gradient) and outlined in white
// at 8 %.
class CardFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int minimumCardHeight = 208;
    static constexpr qreal cornerRadius = 12;

    explicit CardFrame(QWidget* parent = nullptr);

    QVBoxLayout* rows() const { return m_rows; }
    // A gradient from the top leading to the bottom trailing corner in place of the faint fill.
    void setFillGradient(const QColor& from, const QColor& to);
    // The card's rounded outline, for what is laid over the card and clipped to it.
    QPainterPath outline() const;

    // A full-width line between a card's rows, white at 18 %.
    static QWidget* divider(QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_rows;
    QColor m_fillFrom;
    QColor m_fillTo;
};

#pragma once

#include <QColor>
#include <QWidget>

// A rounded rectangle filled and stroked in fixed colours, behind whatever layout it holds.
class RoundedCard : public QWidget {
    Q_OBJECT
public:
    explicit RoundedCard(qreal radius, QWidget* parent = nullptr);

    QColor fill() const { return m_fill; }
    void setColors(const QColor& fill, const QColor& stroke);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal m_radius;
    QColor m_fill;
    QColor m_stroke;
};

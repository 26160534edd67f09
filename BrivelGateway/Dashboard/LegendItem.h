#pragma once

#include <QColor>
#include <QWidget>

// A line's name in the chart's legend, after a dot in its colour.
class LegendItem : public QWidget {
    Q_OBJECT
public:
    LegendItem(const QString& label, const QColor& color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

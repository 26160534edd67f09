#pragma once

#include <QColor>
#include <QWidget>

class FittingLabel;
class QLabel;

// A row of the listener and cloud status cards: the label at the leading edge and the value at the
// trailing one, bold in its colour, on one line and shortened in the middle when it does not fit.
class CardValueRow : public QWidget {
    Q_OBJECT
public:
    explicit CardValueRow(const QString& label, QWidget* parent = nullptr);

    void setValue(const QString& value, const QColor& color);
    FittingLabel* valueLabel() const { return m_value; }

private:
    QLabel* m_label;
    FittingLabel* m_value;
};

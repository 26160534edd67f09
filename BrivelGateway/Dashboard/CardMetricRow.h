#pragma once

#include <QWidget>

class FittingLabel;

// A counted figure of a card: its label at the left, the count at the right, at least 70 wide.
class CardMetricRow : public QWidget {
    Q_OBJECT
public:
    CardMetricRow(const QString& label, qint64 value, QWidget* parent = nullptr);

    void setValue(qint64 value);
    QString valueText() const;

private:
    FittingLabel* m_label;
    FittingLabel* m_value;
};

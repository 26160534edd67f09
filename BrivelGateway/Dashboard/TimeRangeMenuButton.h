#pragma once

#include "BrivelGateway/App/TransferTimeframe.h"

#include <QPushButton>

class QLabel;
class QMenu;

// The transfer card's time-range picker: a calendar, "Time Range" over the visible span, and a
// chevron, on a faint gradient; it opens a menu of the five timeframes with a check on the current one.
class TimeRangeMenuButton : public QPushButton {
    Q_OBJECT
public:
    explicit TimeRangeMenuButton(QWidget* parent = nullptr);

    void setRangeTitle(const QString& title);
    void setTimeframe(TransferTimeframe timeframe);
    QMenu* timeframeMenu() const { return m_menu; }
    QSize sizeHint() const override;

    static QString itemTitle(TransferTimeframe timeframe);

signals:
    // Also for the timeframe already chosen.
    void timeframePicked(TransferTimeframe timeframe);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QMenu* m_menu;
    QLabel* m_rangeTitle;
};

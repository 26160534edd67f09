#pragma once

#include <QColor>
#include <QWidget>

class QLabel;

// A total of the transfer card: a dot in the series' colour and "Title: 1,234" on a faint capsule.
class SummaryPill : public QWidget {
    Q_OBJECT
public:
    SummaryPill(const QString& title, qint64 value, const QColor& color, QWidget* parent = nullptr);

    void setValue(qint64 value);
    QString text() const;

    static QString text(const QString& title, qint64 value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_title;
    QColor m_color;
    QLabel* m_text;
};

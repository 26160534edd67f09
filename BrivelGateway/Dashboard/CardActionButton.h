#pragma once

#include <QAbstractButton>
#include <QColor>

// The button at the foot of the listener and cloud status cards: its title in bold white on a
// capsule filled with a gradient from the top leading to the bottom trailing corner. The card sets
// title and colours as its state changes. Pressing it emits clicked().
class CardActionButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit CardActionButton(QWidget* parent = nullptr);

    void setLook(const QString& title, const QColor& fillFrom, const QColor& fillTo);
    QColor fillFrom() const { return m_fillFrom; }
    QColor fillTo() const { return m_fillTo; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fillFrom;
    QColor m_fillTo;
};

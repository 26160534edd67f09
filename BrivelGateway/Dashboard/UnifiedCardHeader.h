#pragma once

#include <QColor>
#include <QWidget>

class FittingLabel;
class QLabel;

// The header of every status card: a symbol in the card's colour, the title, and what the card puts
// at its trailing end (a menu, a button, or nothing).
class UnifiedCardHeader : public QWidget {
    Q_OBJECT
public:
    UnifiedCardHeader(const QString& icon, const QString& title, const QColor& iconColor, QWidget* trailing = nullptr,
                      QWidget* parent = nullptr);

    FittingLabel* titleLabel() const { return m_title; }

private:
    QLabel* m_icon;
    FittingLabel* m_title;
};

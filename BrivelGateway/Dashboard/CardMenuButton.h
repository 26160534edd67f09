#pragma once

#include <QToolButton>

// The "More" button of a card: a borderless circled ellipsis that opens the card's menu at once.
class CardMenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit CardMenuButton(QWidget* parent = nullptr);
};

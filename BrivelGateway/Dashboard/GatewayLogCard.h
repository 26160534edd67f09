#pragma once

#include "BrivelGateway/Dashboard/GatewayLogReader.h"

#include <QAbstractItemDelegate>
#include <QColor>
#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QPainter;

// One transfer-log event drawn as a card: time, badges and action on the first line, then the detail
// lines, the details and the error. Laid out for a width; the texts are drawn as plain text.
class GatewayLogCard {
public:
    GatewayLogCard(const GatewayLogRow& row, int width);

    int height() const { return m_height; }
    void paint(QPainter& painter, QPoint topLeft) const;

    // The texts drawn, in drawing order (for checks of what a card shows).
    QStringList texts() const;

    // Up to maxLines lines of the text broken to the width, the last one cut with "…" when more
    // would be needed. Without word boundaries a line breaks anywhere.
    static QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines);

private:
    struct Text {
        QString text;
        QFont font;
        QColor color;
        QRect rect;   // relative to the card
        bool alignRight = false;
    };
    struct Capsule {
        QRect rect;
        QColor fill;
    };

    int m_width;
    int m_height = 0;
    QList<Capsule> m_badges;
    QList<Text> m_texts;
};

// Paints each item of a GatewayLogListModel as a card and tells its height for the width it is given.
class GatewayLogRowDelegate : public QAbstractItemDelegate {
    Q_OBJECT
public:
    using QAbstractItemDelegate::QAbstractItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

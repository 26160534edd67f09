/*
 * Paints the Details button in each row of the cloud studies table and gives its geometry.
 * buttonBox() serves both paint() and the screen's mouse hit test, so the box that is drawn and
 * the box that takes clicks stay the same.
 */
#include "BrivelGateway/Browsers/BrivelCloudStudyDetailsDelegate.h"

#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableModel.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewaySymbols.h"

#include <QFontMetrics>
#include <QPainter>

namespace {

const QString detailsTitle = QStringLiteral("Details");

QFont detailsFont(QFont font)
{
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

} // namespace

QRectF BrivelCloudStudyDetailsDelegate::buttonBox(const QRect& cell, const QFont& font)
{
    // The width is the label's advance in the 11 px demi-bold font plus 31: 23 before the text (8
    // margin, 11 icon, 4 gap) and 8 after it. For example, a 40 px label gives a 71 px box.
    const int width = QFontMetrics(detailsFont(font)).horizontalAdvance(detailsTitle) + 16 + 15;
    // The box is 20 px high, sits 6 px in from the cell's left edge and is centred on the cell; a
    // cell centred at y 50 gives a top of 40.
    return QRectF(cell.left() + 6, cell.center().y() - 10, width, 20);
}

void BrivelCloudStudyDetailsDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                            const QModelIndex& index) const
{
    const bool enabled = index.data(BrivelCloudQidoStudyTableModel::openableRole).toBool();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF box = buttonBox(option.rect, option.font);
    // Rows whose openableRole is false are drawn with the same shapes at 40% opacity.
    painter->setOpacity(enabled ? 1.0 : 0.4);
    painter->setPen(QPen(GatewayColors::withOpacity(GatewayColors::blue(), 0.95), 1));
    painter->setBrush(GatewayColors::withOpacity(GatewayColors::blue(), 0.72));
    // The half-pixel inset puts the 1 px border on pixel centres so it stays crisp.
    painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
    painter->drawPixmap(QPointF(box.left() + 8, box.center().y() - 5.5),
                        GatewaySymbols::pixmap(QStringLiteral("info.circle.fill"), GatewayColors::white(0.98), 11));
    painter->setFont(detailsFont(option.font));
    painter->setPen(GatewayColors::white(0.98));
    painter->drawText(box.adjusted(23, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, detailsTitle);
    painter->restore();
}

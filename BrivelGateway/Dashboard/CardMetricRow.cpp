/*
 * Builds a row of two labels that shrink to fit. The name stretches, while the formatted count
 * keeps its own width at the right. setValue reformats the count in place.
 */
#include "BrivelGateway/Dashboard/CardMetricRow.h"

#include "BrivelGateway/App/FormattedCount.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"

#include <QHBoxLayout>

namespace {

constexpr int minimumValueWidth = 70;

// The text colour is set through the palette's WindowText role, which the labels draw their text
// with.
void paint(QWidget& label, const QColor& color)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, color);
    label.setPalette(palette);
}

} // namespace

CardMetricRow::CardMetricRow(const QString& label, qint64 value, QWidget* parent)
    : QWidget(parent), m_label(new FittingLabel(label, this)), m_value(new FittingLabel(formattedCount(value), this))
{
    m_label->setFont(GatewayFonts::system(15, QFont::DemiBold));
    // The name may shrink to 68 % of its font size, and the count to 54 %, before letter spacing
    // is tightened to fit.
    m_label->setMinimumScaleFactor(0.68);
    m_label->setTightensLetterSpacing(true);
    paint(*m_label, GatewayColors::white(0.88));

    m_value->setFont(GatewayFonts::system(22, QFont::Bold));
    m_value->setMinimumScaleFactor(0.54);
    m_value->setTightensLetterSpacing(true);
    m_value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_value->setMinimumWidth(minimumValueWidth);
    paint(*m_value, Qt::white);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);   // the least room between the label and the value
    // Stretch 1 gives the name all spare width, so the count stays at its natural size on the
    // right, never narrower than 70.
    row->addWidget(m_label, 1, Qt::AlignVCenter);
    row->addWidget(m_value, 0, Qt::AlignVCenter);
}

void CardMetricRow::setValue(qint64 value)
{
    m_value->setText(formattedCount(value));
    m_value->update();
}

QString CardMetricRow::valueText() const
{
    return m_value->text();
}

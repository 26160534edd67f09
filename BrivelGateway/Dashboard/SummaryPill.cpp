/*
 * Draws a total as a faint rounded capsule with a coloured dot, and lays over it a label that
 * reads the title and the formatted count. The dot is painted in paintEvent rather than laid out,
 * so the layout's left margin reserves its room. setValue rebuilds the label text from the stored
 * title, and text() reads that text back.
 */
#include "BrivelGateway/Dashboard/SummaryPill.h"

#include "BrivelGateway/App/FormattedCount.h"
#include "BrivelGateway/WindowKit/GatewayColors.h"
#include "BrivelGateway/WindowKit/GatewayFonts.h"
#include "BrivelGateway/WindowKit/DashboardLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int paddingX = 10;
constexpr int paddingY = 6;
constexpr int dotSize = 8;
constexpr int dotSpacing = 8;

} // namespace

SummaryPill::SummaryPill(const QString& title, qint64 value, const QColor& color, QWidget* parent)
    : QWidget(parent), m_title(title), m_color(color),
      m_text(dashboardLabel({}, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.88), this))
{
    auto* layout = new QHBoxLayout(this);
    // A left margin of 10 + 8 + 8 = 26 clears the dot, which is painted from x 10 to 18, and
    // leaves an 8 gap before the text.
    layout->setContentsMargins(paddingX + dotSize + dotSpacing, paddingY, paddingX, paddingY);
    layout->addWidget(m_text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setValue(value);
}

void SummaryPill::setValue(qint64 value)
{
    m_text->setText(text(m_title, value));
}

QString SummaryPill::text() const
{
    return m_text->text();
}

QString SummaryPill::text(const QString& title, qint64 value)
{
    return title + QStringLiteral(": ") + formattedCount(value);
}

void SummaryPill::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(capsule, GatewayColors::white(0.06));
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(paddingX, (height() - dotSize) / 2.0, dotSize, dotSize));
}

#include "BrivelGateway/Dashboard/StorageLegendItem.h"

#include "BrivelGateway/App/GatewayColors.h"
#include "BrivelGateway/App/GatewayFonts.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel* line(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* made = new QLabel(text, parent);
    made->setTextFormat(Qt::PlainText);
    made->setFont(font);
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, color);
    made->setPalette(palette);
    return made;
}

} // namespace

StorageLegendItem::StorageLegendItem(const QString& title, const QString& value, QWidget* parent)
    : QWidget(parent)
{
    auto* lines = new QVBoxLayout(this);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(2);
    lines->addWidget(line(title, GatewayFonts::system(11, QFont::Medium), GatewayColors::white(0.78), this));
    m_value = line(value, GatewayFonts::system(12, QFont::DemiBold), GatewayColors::white(0.95), this);
    lines->addWidget(m_value);
}

void StorageLegendItem::setValue(const QString& value)
{
    m_value->setText(value);
}

QString StorageLegendItem::value() const
{
    return m_value->text();
}

/*
 * Wraps a pane's content in a borderless scroll area. Inside it, a left-aligned column of limited
 * width holds the heading, the optional subtitle and the content. The content widget is reparented
 * into that column, and content() returns it.
 */
#include "BrivelGateway/Preferences/SettingsPaneContainer.h"

#include "BrivelGateway/WindowKit/GatewayFonts.h"

#include <QLabel>
#include <QVBoxLayout>

SettingsPaneContainer::SettingsPaneContainer(const QString& title, const std::optional<QString>& subtitle,
                                             QWidget* content, QWidget* parent)
    : QScrollArea(parent), m_content(content)
{
    setFrameShape(QFrame::NoFrame);
    // The page resizes with the viewport, so the column's maximum width applies and only vertical
    // scrolling is needed.
    setWidgetResizable(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlignment(Qt::AlignTop | Qt::AlignLeft);

    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* outer = new QVBoxLayout(page);
    // The bottom margin is 28 px larger than the other margins.
    outer->setContentsMargins(24, 24, 24, 24 + 28);

    auto* column = new QWidget(page);
    column->setMaximumWidth(maximumColumnWidth);
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(18);
    auto* heading = new QLabel(title, column);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(GatewayFonts::system(24, QFont::DemiBold));
    stack->addWidget(heading);
    // A subtitle that is none or empty adds no line, and the content moves up under the heading.
    if (subtitle && !subtitle->isEmpty()) {
        auto* line = new QLabel(*subtitle, column);
        line->setTextFormat(Qt::PlainText);
        line->setWordWrap(true);
        line->setFont(GatewayFonts::system(13));
        line->setForegroundRole(QPalette::PlaceholderText);
        stack->addWidget(line);
    }
    // The column now owns the content, and it is deleted with the container.
    content->setParent(column);
    stack->addWidget(content);

    outer->addWidget(column, 0, Qt::AlignLeft | Qt::AlignTop);
    // The stretch keeps a short column at the top instead of spreading it over the page.
    outer->addStretch();
    setWidget(page);
    // The viewport is left unfilled, so the window background shows through.
    viewport()->setAutoFillBackground(false);
}

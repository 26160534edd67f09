#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPDF.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

namespace GatewaySetupSummaryPDF {

namespace {

// The text is laid out on a page-wide view with an inset, and that view is printed within the page's
// margins, shrunk to fit their width, in as many page-high slices as it takes.
const QSizeF pageSize(595, 842);
constexpr qreal pageMargin = 24;
constexpr qreal textInset = 24;
constexpr qreal viewWidth = 595;
constexpr qreal textWidth = viewWidth - 2 * textInset;   // 547
constexpr qreal fitToWidth = (595 - 2 * pageMargin) / viewWidth;
constexpr qreal sliceHeight = (842 - 2 * pageMargin) / fitToWidth;   // of the view, on one page

// The text's lines wrapped to the page's width, each as the layout breaks it, measured on the page itself
// (a screen's resolution would make the letters wider and break the lines early).
QStringList wrappedLines(const QString& text, const QFont& font, qreal width, QPaintDevice* page)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font, page);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace

QByteArray data(const QString& summaryText, QString& failure)
{
    const auto fail = [&failure](const QString& reason) {
        failure = reason;
        return QByteArray();
    };
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly))
        return fail(generationFailedMessage);
    {
        QPdfWriter writer(&buffer);
        writer.setPageLayout(QPageLayout(QPageSize(pageSize, QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Point));
        writer.setResolution(72);   // one device pixel per point
        writer.setTitle(QStringLiteral("Brivel Gateway Setup Summary"));
        writer.setCreator(QStringLiteral("Brivel Gateway"));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(generationFailedMessage);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(11);
        const QFontMetricsF metrics(font, &writer);
        const qreal lineHeight = metrics.lineSpacing();
        // A white page, then the view's slice in black.
        const auto startPage = [&painter, &font] {
            painter.resetTransform();
            painter.fillRect(QRectF(QPointF(), pageSize), Qt::white);
            painter.translate(pageMargin, pageMargin);
            painter.scale(fitToWidth, fitToWidth);
            painter.setFont(font);
            painter.setPen(Qt::black);
        };
        startPage();
        qreal y = textInset;
        for (const QString& line : wrappedLines(summaryText, font, textWidth, &writer)) {
            if (y + lineHeight > sliceHeight) {
                if (!writer.newPage())
                    return fail(generationFailedMessage);
                startPage();
                y = 0;
            }
            painter.drawText(QPointF(textInset, y + metrics.ascent()), line);
            y += lineHeight;
        }
        if (!painter.end())
            return fail(generationFailedMessage);
    }
    buffer.close();
    if (bytes.isEmpty() || !bytes.startsWith("%PDF"))
        return fail(readFailedMessage);
    return bytes;
}

std::optional<QString> write(const QByteArray& bytes, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace GatewaySetupSummaryPDF

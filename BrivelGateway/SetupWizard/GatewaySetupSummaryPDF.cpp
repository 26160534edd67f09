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

constexpr qreal margin = 48;   // points on every side

// The text's lines wrapped to the page's width, each as the layout breaks it.
QStringList wrappedLines(const QString& text, const QFont& font, qreal width)
{
    QStringList lines;
    for (const QString& paragraph : text.split(QLatin1Char('\n'))) {
        if (paragraph.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(paragraph, font);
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
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(595, 842), QPageSize::Point), QPageLayout::Portrait,
                                         QMarginsF(), QPageLayout::Point));
        writer.setResolution(72);   // one device pixel per point
        writer.setTitle(QStringLiteral("Brivel Gateway Setup Summary"));
        writer.setCreator(QStringLiteral("Brivel Gateway"));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(generationFailedMessage);
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(11);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const QRectF page(0, 0, 595, 842);
        const QRectF area = page.adjusted(margin, margin, -margin, -margin);
        const QFontMetricsF metrics(font, &writer);
        const qreal lineHeight = metrics.lineSpacing();
        qreal y = area.top();
        painter.fillRect(page, Qt::white);
        for (const QString& line : wrappedLines(summaryText, font, area.width())) {
            if (y + lineHeight > area.bottom()) {
                if (!writer.newPage())
                    return fail(generationFailedMessage);
                painter.fillRect(page, Qt::white);
                y = area.top();
            }
            painter.drawText(QPointF(area.left(), y + metrics.ascent()), line);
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

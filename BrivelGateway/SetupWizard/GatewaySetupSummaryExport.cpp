/*
 * Runs one PDF export of the setup summary: it marks itself busy, asks the chooser for a path
 * while offering the file name stamped with exportedAt, renders the summary text for that same
 * instant to PDF bytes, and writes them. Each step ends in setState, which emits changed so the
 * page can reread isExporting, message and messageIsError.
 */
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryExport.h"

#include "BrivelGateway/SetupWizard/GatewaySetupSummary.h"
#include "BrivelGateway/SetupWizard/GatewaySetupSummaryPDF.h"

GatewaySetupSummaryExport::GatewaySetupSummaryExport(QObject* parent) : QObject(parent)
{
}

void GatewaySetupSummaryExport::exportSummary(const SummaryText& summaryText, const QDateTime& exportedAt,
                                              const SaveLocationChooser& choose)
{
    if (m_isExporting)
        return;
    setState(true, {}, false);
    const std::optional<QString> path = choose(GatewaySetupSummary::summaryPDFFileName(exportedAt));
    if (!path) {
        setState(false, {}, false);
        return;
    }
    QString failure;
    const QByteArray bytes = GatewaySetupSummaryPDF::data(summaryText(exportedAt), failure);
    // An empty byte array is the only failure signal from the PDF module, and failure then holds
    // its reason.
    if (bytes.isEmpty()) {
        setState(false, failedPrefix + failure, true);
        return;
    }
    if (const std::optional<QString> writeFailure = GatewaySetupSummaryPDF::write(bytes, *path)) {
        // The file that could not be written, named: the reason alone ("Permission denied") does not say where.
        setState(false, failedPrefix + QStringLiteral("%1 could not be written: %2").arg(*path, *writeFailure), true);
        return;
    }
    setState(false, exportedPrefix + *path, false);
}

void GatewaySetupSummaryExport::setState(bool exporting, QString message, bool isError)
{
    m_isExporting = exporting;
    m_message = std::move(message);
    m_messageIsError = isError;
    emit changed();
}

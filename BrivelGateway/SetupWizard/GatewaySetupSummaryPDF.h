#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The setup summary as a PDF for the site's records: A4 pages (595 x 842 points), the text in an 11 point
// monospaced font, black on white whatever the desktop's colours.
namespace GatewaySetupSummaryPDF {

inline const QString generationFailedMessage = QStringLiteral("Could not generate PDF output for the setup summary.");
inline const QString readFailedMessage = QStringLiteral("Could not read generated PDF data.");

// The document's bytes; empty, with the reason in failure, when there are none.
QByteArray data(const QString& summaryText, QString& failure);
// Writes the bytes in place of the file at path in one step: a failed write leaves the old file or none.
// The reason of a failure.
std::optional<QString> write(const QByteArray& bytes, const QString& path);

} // namespace GatewaySetupSummaryPDF

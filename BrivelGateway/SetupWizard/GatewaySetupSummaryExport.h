#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The setup summary saved as a PDF from the summary step: the file name offered, the document written
// where the user chose, and what the summary page says of it. Lives on the GUI thread.
class GatewaySetupSummaryExport : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isExporting READ isExporting NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)   // empty: no line
    Q_PROPERTY(bool messageIsError READ messageIsError NOTIFY changed)

public:
    inline static const QString exportedPrefix = QStringLiteral("Setup summary exported to ");
    inline static const QString failedPrefix = QStringLiteral("Export failed: ");

    // Asks where to save the summary, offering the file name; none when the user cancels.
    using SaveLocationChooser = std::function<std::optional<QString>(const QString& fileName)>;
    // The summary's text as of the export's instant.
    using SummaryText = std::function<QString(const QDateTime& exportedAt)>;

    explicit GatewaySetupSummaryExport(QObject* parent = nullptr);

    bool isExporting() const { return m_isExporting; }
    const QString& message() const { return m_message; }
    bool messageIsError() const { return m_messageIsError; }

    // Clears the last message, offers the file name of exportedAt and writes the summary of that same
    // instant where the user chose; a cancel leaves no message. Ignored while an export runs.
    void exportSummary(const SummaryText& summaryText, const QDateTime& exportedAt, const SaveLocationChooser& choose);

signals:
    void changed();

private:
    void setState(bool exporting, QString message, bool isError);

    bool m_isExporting = false;
    QString m_message;
    bool m_messageIsError = false;
};

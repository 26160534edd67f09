#pragma once

#include "BrivelGateway/Preferences/GatewayBugReportViewModel.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class ActivityIndicator;
class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

// The bug report form of the "Report a Bug" window: the switches, the files to attach, the
// description, the sending row, Close and Submit, and the alert of the outcome. Binds to a
// GatewayBugReportViewModel that it owns.
class BugReportView : public QWidget {
    Q_OBJECT
public:
    // Asks for files to attach; the chosen paths, none when cancelled.
    using FileChooser = std::function<QStringList(QWidget& over)>;

    inline static const QString title = QStringLiteral("Feedback Assistant");
    inline static const QString chooseFilesTitle = QStringLiteral("Choose files");

    BugReportView(std::unique_ptr<GatewayBugReportViewModel> model, std::function<void()> onClose,
                  FileChooser chooseFiles = openPanel(), QWidget* parent = nullptr);

    GatewayBugReportViewModel& model() { return *m_model; }

    // A modal open panel for several files, no folders.
    static FileChooser openPanel();

private:
    void refresh();
    void rebuildAttachmentRows();
    void showOutcomeAlert();

    std::unique_ptr<GatewayBugReportViewModel> m_model;
    std::function<void()> m_onClose;
    FileChooser m_chooseFiles;
    QCheckBox* m_reproducible = nullptr;
    QCheckBox* m_duringImport = nullptr;
    QCheckBox* m_duringOpening = nullptr;
    QWidget* m_attachmentsSection = nullptr;
    QVBoxLayout* m_attachmentRows = nullptr;
    QStringList m_shownAttachments;
    QPlainTextEdit* m_description = nullptr;
    QWidget* m_sendingRow = nullptr;
    QLabel* m_sendingText = nullptr;
    QPushButton* m_cancelSending = nullptr;   // stops the upload under way
    QPushButton* m_close = nullptr;
    QPushButton* m_submit = nullptr;
    bool m_isAlertUp = false;
};

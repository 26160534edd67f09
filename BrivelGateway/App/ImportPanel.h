#pragma once

#include <QFileDialog>
#include <QStringList>

// The open panel of the manual import: files and folders, several at once, chosen together.
class ImportPanel : public QFileDialog {
    Q_OBJECT
public:
    inline static const QString title = QStringLiteral("Import DICOM Files");
    inline static const QString message = QStringLiteral("Select files and folders to import DICOM files.");
    inline static const QString prompt = QStringLiteral("Import");

    explicit ImportPanel(QWidget* parent = nullptr);

    // Shows the panel modally; the chosen paths, or none when the user cancelled.
    static QStringList choose(QWidget* parent = nullptr);

    // What is selected in the listing, files and folders alike.
    QStringList chosenPaths() const;

public slots:
    void accept() override;

private:
    QStringList m_chosen;
};

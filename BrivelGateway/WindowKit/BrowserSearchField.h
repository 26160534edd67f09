#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// The search field of the study browsers: a magnifying glass, the text and a clear button on a
// rounded, outlined box. Typing announces textEdited, the clear button clearRequested; the screen
// shows its model's search text through showText.
class BrowserSearchField : public QWidget {
    Q_OBJECT
public:
    explicit BrowserSearchField(const QString& placeholder, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return m_edit; }
    // Written unless it is already shown (so the cursor stays); the clear button only while there is text.
    void showText(const QString& text);

signals:
    void textEdited(const QString& text);
    void clearRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* m_edit;
    QToolButton* m_clear;
};

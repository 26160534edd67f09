#pragma once

#include <QWidget>

class ActivityIndicator;
class QLabel;

// What a browser's results area shows while it has no rows, drawn over its table: a spinner while
// loading, otherwise a symbol, above one line of text. It keeps the size of the widget it covers.
class BrowserEmptyState : public QWidget {
    Q_OBJECT
public:
    explicit BrowserEmptyState(QWidget* covered);

    // A spinner when symbol is empty, else that symbol in the given colour.
    void showState(const QString& symbol, const QColor& symbolColor, const QString& text);
    QString text() const;
    QString symbol() const { return m_symbolName; }
    bool isLoading() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_covered;
    ActivityIndicator* m_spinner = nullptr;
    QLabel* m_symbol = nullptr;
    QLabel* m_text = nullptr;
    QString m_symbolName;
};

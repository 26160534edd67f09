#pragma once

#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>

class ActivityIndicator;
class BrowserSearchField;
class FittingLabel;
class GatewayAlerts;
class LocalRowsTableModelBase;
class LocalTableScreenModel;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class QVBoxLayout;

// What the local studies screen and the series sheet show below their title rows: the status line
// (last error, last refresh or a hint; the selected count; the deletion in progress), the search
// field with its clear button, and the results table with the loading and empty states in its place.
// The table's selection is the screen's; its alerts ask the three delete confirmations. Binds to the
// screen model only.
class LocalBrowserPanel : public QWidget {
    Q_OBJECT
public:
    struct Texts {
        QString searchPlaceholder;
        QString emptySymbol;
    };

    LocalBrowserPanel(LocalTableScreenModel& screen, std::unique_ptr<LocalRowsTableModelBase> table, GatewayAlerts& alerts,
                      Texts texts, QWidget* parent = nullptr);

    // Lays a local screen out as both are: on the dark panel, at least this size, a column of its
    // rows 12 apart inside a margin of 16. The column it returns belongs to the screen.
    static QVBoxLayout* layOut(QWidget& screen, QSize minimumSize);

    QTableView* table() const { return m_table; }
    QLineEdit* searchField() const;
    // The ids of the rows a click at a point of the table's viewport acts on: a selected row's the
    // whole selection, another row its own id alone, empty space none.
    QSet<QString> idsAt(const QPoint& viewportPosition) const;
    QSet<QString> selectedTableIDs() const;

signals:
    void contextMenuRequested(const QSet<QString>& ids, const QPoint& globalPosition);
    // Double-click or Return on rows.
    void rowsActivated(const QSet<QString>& ids);

protected:
    // The screen loads when it is first shown.
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeStatusLine();
    QWidget* makeSearchField();
    QWidget* makeContent();
    void showState();
    void showSelection();
    void tableSelectionChanged();
    void presentDeleteConfirmation();

    LocalTableScreenModel& m_screen;
    LocalRowsTableModelBase* m_tableModel;
    GatewayAlerts& m_alerts;
    Texts m_texts;
    QLabel* m_statusIcon = nullptr;
    FittingLabel* m_statusText = nullptr;
    QLabel* m_selectedCount = nullptr;
    ActivityIndicator* m_deletingIndicator = nullptr;
    QLabel* m_deletingText = nullptr;
    BrowserSearchField* m_searchField = nullptr;
    QStackedWidget* m_content = nullptr;
    QTableView* m_table = nullptr;
    ActivityIndicator* m_loadingIndicator = nullptr;
    QLabel* m_emptySymbol = nullptr;
    QLabel* m_placeholderText = nullptr;
    bool m_showingSelection = false;   // the table's selection is being set from the screen's
    bool m_appeared = false;
};

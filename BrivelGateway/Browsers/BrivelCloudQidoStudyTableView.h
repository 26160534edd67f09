#pragma once

#include "BrivelGateway/Browsers/BrivelCloudBrowserServices.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyScreenModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"

#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableView;
class ActivityIndicator;
class BrowserPillButton;
class BrowserSearchField;
class BrowserEmptyState;

// The content of the cloud studies window: header with Delete Selected and Query, the status line,
// the filters panel, the search field and the results table, or the sign-in gate while signed out.
// Outside texts are shown as plain text. Lives on the GUI thread.
class BrivelCloudQidoStudyTableView : public QWidget {
    Q_OBJECT

public:
    explicit BrivelCloudQidoStudyTableView(const BrivelCloudBrowserServices& services, QWidget* parent = nullptr);
    ~BrivelCloudQidoStudyTableView() override;

    BrivelCloudQidoStudyTableViewModel& viewModel() { return *m_viewModel; }
    BrivelCloudQidoStudyScreenModel& screenModel() { return *m_screen; }
    QTableView* table() const { return m_table; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* makeHeader();
    QWidget* makeFiltersPanel();
    QWidget* makeSearchBox();
    QWidget* makeGate();
    void refresh();
    void layoutStatus();
    void showConfirmation();
    void writeFilters();
    void openSeriesSheetForSelection();
    // The id of the row whose enabled Details button is at a point of the table's viewport, else empty.
    QString detailsButtonRowAt(const QPoint& viewportPosition) const;

    BrivelCloudBrowserServices m_services;
    std::unique_ptr<BrivelCloudQidoStudyTableViewModel> m_viewModel;
    std::unique_ptr<BrivelCloudQidoStudyScreenModel> m_screen;
    BrivelCloudQidoStudyTableModel* m_model = nullptr;
    QTableView* m_table = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_status = nullptr;
    QString m_statusText;
    QLabel* m_selectedCount = nullptr;
    QWidget* m_deleting = nullptr;
    ActivityIndicator* m_loading = nullptr;
    BrowserPillButton* m_delete = nullptr;
    BrowserPillButton* m_query = nullptr;
    BrowserPillButton* m_clearFilters = nullptr;
    QStackedWidget* m_body = nullptr;
    BrowserSearchField* m_searchField = nullptr;
    BrowserEmptyState* m_empty = nullptr;
    QString m_pressedDetails;   // the row whose Details button the mouse went down on
    QList<QLineEdit*> m_filterFields;
    QComboBox* m_modality = nullptr;
    QDateEdit* m_birthDate = nullptr;
    QCheckBox* m_anyBirthDate = nullptr;
    QComboBox* m_studyDateMode = nullptr;
    QDateEdit* m_customDate = nullptr;
    bool m_alertOpen = false;
    bool m_updatingSelection = false;
};

#pragma once

#include "BrivelGateway/Browsers/BrivelCloudBrowserServices.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesScreenModel.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableViewModel.h"

#include <QDialog>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class ActivityIndicator;
class BrowserEmptyState;
class QAbstractButton;
class QLabel;
class QLineEdit;
class QStackedWidget;
class QTableWidget;

// The series of one study in the cloud, over the cloud studies window: refresh, search, sort and a
// three-step deletion of the selected series, all decided by its screen model. Shows the sign-in gate
// while signed out. Outside texts are plain text.
class BrivelCloudQidoSeriesTableSheet : public QDialog {
    Q_OBJECT

public:
    // signedIn tells the sign-in state at any moment; signIn asks for the sign-in sheet.
    BrivelCloudQidoSeriesTableSheet(const BrivelCloudSeriesStudyContext& study,
                                    const BrivelCloudBrowserServices& services, std::function<bool()> signedIn, std::function<void()> signIn,
                                    QWidget* parent = nullptr);
    ~BrivelCloudQidoSeriesTableSheet() override;

    BrivelCloudQidoSeriesTableViewModel& viewModel() { return *m_viewModel; }
    BrivelCloudQidoSeriesScreenModel& screenModel() { return *m_screen; }
    // "Study: … | Patient: … (…) | UID: …", the values inserted as they are.
    static QString studyText(const BrivelCloudSeriesStudyContext& study);
    const QSet<QString>& selectedSeriesIDs() const { return m_screen->selectedSeriesIDs(); }
    void setSelectedSeriesIDs(const QSet<QString>& ids) { m_screen->setSelectedSeriesIDs(ids); }
    QCoro::Task<> deleteSelectedRows() { return m_screen->deleteSelectedRows(); }
    QTableWidget* table() const { return m_table; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void refresh();

    std::unique_ptr<BrivelCloudQidoSeriesTableViewModel> m_viewModel;
    std::unique_ptr<BrivelCloudQidoSeriesScreenModel> m_screen;
    bool m_updatingSelection = false;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_status = nullptr;
    QLabel* m_selectedCount = nullptr;
    QWidget* m_deleting = nullptr;
    ActivityIndicator* m_loading = nullptr;
    QAbstractButton* m_delete = nullptr;
    QAbstractButton* m_refresh = nullptr;
    QStackedWidget* m_body = nullptr;
    QLineEdit* m_search = nullptr;
    QTableWidget* m_table = nullptr;
    BrowserEmptyState* m_empty = nullptr;
};

#pragma once

#include "BrivelGateway/Browsers/LocalBrowserServices.h"
#include "BrivelGateway/Browsers/LocalStudySeriesContext.h"

#include <QDialog>

#include <memory>

class LocalBrowserPanel;
class LocalSeriesSheetModel;
class ActivityIndicator;
class BrowserPillButton;

// The "Local Series" sheet: the series the local store holds for one study, searched, sorted,
// refreshed and deleted after three confirmations. Each presentation makes a new model for the study
// and loads at once; closing it discards both. Window-modal over the local studies screen.
class LocalStudySeriesTableSheet : public QDialog {
    Q_OBJECT
public:
    inline static const QString title = QStringLiteral("Local Series");
    static constexpr QSize minimumContentSize{980, 560};

    LocalStudySeriesTableSheet(LocalStudySeriesContext study, LocalBrowserServices services, QWidget* parent = nullptr);
    ~LocalStudySeriesTableSheet() override;

    LocalSeriesSheetModel& model() const { return *m_model; }
    LocalBrowserPanel& panel() const { return *m_panel; }

private:
    void showState();

    std::unique_ptr<LocalSeriesSheetModel> m_model;
    std::unique_ptr<LocalBrowserPanel> m_panel;   // a child; goes before the model it binds to
    ActivityIndicator* m_loadingIndicator = nullptr;
    BrowserPillButton* m_delete = nullptr;
    BrowserPillButton* m_refresh = nullptr;
};

#pragma once

#include "BrivelGateway/Browsers/LocalBrowserServices.h"

#include <QPointer>
#include <QSet>
#include <QWidget>

#include <memory>

class ActivityIndicator;
class BrowserPillButton;
class LocalBrowserPanel;
class LocalStudiesScreenModel;
class LocalStudySeriesTableSheet;
class QMenu;

// The local studies screen: "Local Studies" with its buttons over the panel of stored studies, the
// context menu and primary action of the table, and the series sheet of the study opened. It loads
// when first shown. Binds to its screen model, which it makes and owns.
class BrivelGatewayLocalStudyTableView : public QWidget {
    Q_OBJECT
public:
    inline static const QString title = QStringLiteral("Local Studies");
    static constexpr QSize minimumContentSize{1120, 620};

    explicit BrivelGatewayLocalStudyTableView(LocalBrowserServices services, QWidget* parent = nullptr);
    ~BrivelGatewayLocalStudyTableView() override;

    LocalStudiesScreenModel& model() const { return *m_model; }
    LocalBrowserPanel& panel() const { return *m_panel; }
    // The series sheet while one is shown.
    LocalStudySeriesTableSheet* seriesSheet() const;
    // The context menu for these ids, not yet shown.
    std::unique_ptr<QMenu> contextMenu(const QSet<QString>& ids);

private:
    void showState();
    void presentSeriesSheet();

    LocalBrowserServices m_services;
    std::unique_ptr<LocalStudiesScreenModel> m_model;
    std::unique_ptr<LocalBrowserPanel> m_panel;   // a child; goes before the model it binds to
    ActivityIndicator* m_loadingIndicator = nullptr;
    BrowserPillButton* m_delete = nullptr;
    BrowserPillButton* m_details = nullptr;
    BrowserPillButton* m_refresh = nullptr;
    QPointer<LocalStudySeriesTableSheet> m_sheet;
};

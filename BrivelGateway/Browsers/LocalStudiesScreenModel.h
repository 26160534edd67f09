#pragma once

#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableViewModel.h"
#include "BrivelGateway/Browsers/LocalStudySeriesContext.h"
#include "BrivelGateway/Browsers/LocalTableScreenModel.h"

#include <optional>

// The local studies screen's state: its own study view model, the selection, the study whose series
// sheet is open, and the delete confirmation; with the Details button, the context menu and the
// table's primary action. Lives on the GUI thread.
class LocalStudiesScreenModel final : public LocalTableScreenModel {
    Q_OBJECT

public:
    explicit LocalStudiesScreenModel(LocalBrowserServices services, QObject* parent = nullptr);
    ~LocalStudiesScreenModel() override;

    BrivelGatewayLocalStudyTableViewModel& viewModel() const;
    const LocalBrowserServices& services() const { return m_services; }
    const std::optional<LocalStudySeriesContext>& presentedSeriesContext() const { return m_presentedSeriesContext; }

    // The row of exactly one selected id: among the filtered rows first, then among all; none otherwise.
    std::optional<BrivelGatewayLocalStudyRow> selectedRow() const { return row(selectedIDs()); }
    std::optional<BrivelGatewayLocalStudyRow> row(const QSet<QString>& ids) const;
    bool isDetailsDisabled() const;

    // Selects the row alone and opens its series sheet.
    void openSeries(const BrivelGatewayLocalStudyRow& row);
    // The Details button: the series of the selected row.
    void openDetails();
    // The series sheet closed; the list is not loaded again for it.
    void seriesClosed();

    // The context menu opened on these ids (the clicked row or the selection; empty on empty space).
    bool contextMenuHasDetails(const QSet<QString>& ids) const { return row(ids).has_value(); }
    bool isContextDeleteDisabled(const QSet<QString>& ids) const;
    void contextMenuDetails(const QSet<QString>& ids);
    void contextMenuDelete(const QSet<QString>& ids);
    // Double-click or Return on these rows.
    void primaryAction(const QSet<QString>& ids);

signals:
    void presentedSeriesContextChanged();

private:
    LocalBrowserServices m_services;
    std::optional<LocalStudySeriesContext> m_presentedSeriesContext;
};

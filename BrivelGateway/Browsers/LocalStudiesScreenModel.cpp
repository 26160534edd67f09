/*
 * Runs the local studies screen on the shared table screen model. It finds a study row by id, and
 * opens a study's series sheet by setting a series context and emitting
 * presentedSeriesContextChanged, which seriesClosed clears. The details button, the context menu
 * and row activation each set the selection from the ids they get, then open a sheet or ask for a
 * deletion.
 */
#include "BrivelGateway/Browsers/LocalStudiesScreenModel.h"

// The base is built first, so the view model's copy of services and the notifications are taken
// before services is moved into m_services.
LocalStudiesScreenModel::LocalStudiesScreenModel(LocalBrowserServices services, QObject* parent)
    : LocalTableScreenModel(std::make_unique<BrivelGatewayLocalStudyTableViewModel>(services), services.notifications,
                            {QStringLiteral("Studies"), QStringLiteral("studies")}, parent),
      m_services(std::move(services))
{
}

LocalStudiesScreenModel::~LocalStudiesScreenModel() = default;

BrivelGatewayLocalStudyTableViewModel& LocalStudiesScreenModel::viewModel() const
{
    return static_cast<BrivelGatewayLocalStudyTableViewModel&>(tableModel());   // the one made above
}

std::optional<BrivelGatewayLocalStudyRow> LocalStudiesScreenModel::row(const QSet<QString>& ids) const
{
    // Only a single id names a row; none or several give nothing.
    if (ids.size() != 1)
        return std::nullopt;
    const QString& id = *ids.cbegin();
    // Filtered rows first, then all rows, so an id the search hides is still found.
    for (const QList<BrivelGatewayLocalStudyRow>* rows : {&viewModel().filteredRows(), &viewModel().allRows()}) {
        for (const BrivelGatewayLocalStudyRow& row : *rows) {
            if (row.id == id)
                return row;
        }
    }
    return std::nullopt;
}

bool LocalStudiesScreenModel::isDetailsDisabled() const
{
    return viewModel().isLoading() || viewModel().isDeleting() || !selectedRow();
}

void LocalStudiesScreenModel::openSeries(const BrivelGatewayLocalStudyRow& row)
{
    setSelectedIDs({row.id});
    m_presentedSeriesContext =
        LocalStudySeriesContext{row.id, row.id, row.studyInstanceUID, row.patientName, row.patientID, row.studyDescription};
    emit presentedSeriesContextChanged();
}

void LocalStudiesScreenModel::openDetails()
{
    if (const std::optional<BrivelGatewayLocalStudyRow> selected = selectedRow())
        openSeries(*selected);
}

void LocalStudiesScreenModel::seriesClosed()
{
    // Closing when no sheet is shown emits nothing.
    if (!m_presentedSeriesContext)
        return;
    m_presentedSeriesContext.reset();
    emit presentedSeriesContextChanged();
}

bool LocalStudiesScreenModel::isContextDeleteDisabled(const QSet<QString>& ids) const
{
    return ids.isEmpty() || viewModel().isLoading() || viewModel().isDeleting();
}

void LocalStudiesScreenModel::contextMenuDetails(const QSet<QString>& ids)
{
    const std::optional<BrivelGatewayLocalStudyRow> found = row(ids);
    // The clicked rows become the selection even when several ids open no sheet.
    setSelectedIDs(ids);
    if (found)
        openSeries(*found);
}

void LocalStudiesScreenModel::contextMenuDelete(const QSet<QString>& ids)
{
    setSelectedIDs(ids);
    requestDelete();
}

void LocalStudiesScreenModel::primaryAction(const QSet<QString>& ids)
{
    // One id opens that row's series; several are only selected.
    setSelectedIDs(ids);
    if (const std::optional<BrivelGatewayLocalStudyRow> found = row(ids))
        openSeries(*found);
}

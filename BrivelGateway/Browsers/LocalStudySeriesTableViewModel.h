#pragma once

#include "BrivelGateway/Browsers/LocalRowsViewModel.h"
#include "BrivelGateway/Browsers/LocalStudySeriesContext.h"
#include "BrivelGateway/Browsers/LocalStudySeriesRow.h"

// The series the local store holds for one study, as the series sheet lists them: searched, sorted
// (by number until a column is chosen) and deleted with their images and files. Nothing is read
// until reload(). Lives on the GUI thread.
class LocalStudySeriesTableViewModel final : public LocalRowsViewModel<LocalStudySeriesRow> {
public:
    LocalStudySeriesTableViewModel(LocalStudySeriesContext study, LocalBrowserServices services, QObject* parent = nullptr);

    const LocalStudySeriesContext& study() const { return m_study; }
    static QList<SortKey> defaultSortOrder();

    // The rows' series deleted in one call of the store, found only among the study's; see deleteRows().
    QCoro::Task<> deleteSelectedSeries(QList<LocalStudySeriesRow> rows) { return deleteRows(std::move(rows)); }

protected:
    std::function<QList<LocalStudySeriesRow>()> reader() const override;
    std::function<LocalDeleteResult()> remover(QStringList ids) const override;

private:
    const LocalStudySeriesContext m_study;
};

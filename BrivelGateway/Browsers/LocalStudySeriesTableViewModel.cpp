/*
 * Supplies the study-specific parts of the series view model: the default order by ascending
 * series number, a reader that fetches the study's series snapshots and turns them into rows, and
 * a remover that deletes the given series ids within the study.
 */
#include "BrivelGateway/Browsers/LocalStudySeriesTableViewModel.h"

#include "BrivelGateway/LocalStore/DicomDB.h"

LocalStudySeriesTableViewModel::LocalStudySeriesTableViewModel(LocalStudySeriesContext study, LocalBrowserServices services,
                                                               QObject* parent)
    : LocalRowsViewModel(std::move(services), QStringLiteral("series"), defaultSortOrder(), parent), m_study(std::move(study))
{
}

QList<LocalStudySeriesTableViewModel::SortKey> LocalStudySeriesTableViewModel::defaultSortOrder()
{
    return {{Field::seriesNumberSort, Qt::AscendingOrder}};
}

std::function<QList<LocalStudySeriesRow>()> LocalStudySeriesTableViewModel::reader() const
{
    // The closure captures a pointer to the database and a copy of the trimmed study ID, not this.
    // A blank study ID gives an empty list without asking the store.
    return [database = &m_services.database, studyID = m_study.studyID.trimmed()] {
        QList<LocalStudySeriesRow> rows;
        if (studyID.isEmpty())
            return rows;
        const QList<LocalSeriesSnapshot> snapshots = database->fetchLocalSeriesSnapshots(studyID);
        rows.reserve(snapshots.size());
        for (const LocalSeriesSnapshot& snapshot : snapshots)
            rows << LocalStudySeriesRow::fromSnapshot(snapshot);
        return rows;
    };
}

std::function<LocalDeleteResult()> LocalStudySeriesTableViewModel::remover(QStringList ids) const
{
    // The ids and the study ID are copied into the closure, so the deletion depends only on its
    // captures.
    return [database = &m_services.database, studyID = m_study.studyID, ids] { return database->deleteLocalSeries(studyID, ids); };
}

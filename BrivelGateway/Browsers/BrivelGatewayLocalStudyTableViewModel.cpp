/*
 * Provides the studies-specific parts of LocalRowsViewModel: the name "studies", a default order
 * of newest acquisition first, a reader that turns every local study snapshot into a row, and a
 * remover that deletes the given ids in one database call.
 */
#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyTableViewModel.h"

#include "BrivelGateway/LocalStore/DicomDB.h"

BrivelGatewayLocalStudyTableViewModel::BrivelGatewayLocalStudyTableViewModel(LocalBrowserServices services, QObject* parent)
    : LocalRowsViewModel(std::move(services), QStringLiteral("studies"), defaultSortOrder(), parent)
{
}

QList<BrivelGatewayLocalStudyTableViewModel::SortKey> BrivelGatewayLocalStudyTableViewModel::defaultSortOrder()
{
    return {{Field::acquisitionDateSortKey, Qt::DescendingOrder}};
}

std::function<QList<BrivelGatewayLocalStudyRow>()> BrivelGatewayLocalStudyTableViewModel::reader() const
{
    // The closure holds the address of this view model's database, not a copy, and builds the rows
    // in the order the database returns them.
    return [database = &m_services.database] {
        QList<BrivelGatewayLocalStudyRow> rows;
        const QList<LocalStudySnapshot> snapshots = database->fetchLocalStudySnapshots();
        rows.reserve(snapshots.size());
        for (const LocalStudySnapshot& snapshot : snapshots)
            rows << BrivelGatewayLocalStudyRow::fromSnapshot(snapshot);
        return rows;
    };
}

std::function<LocalDeleteResult()> BrivelGatewayLocalStudyTableViewModel::remover(QStringList ids) const
{
    return [database = &m_services.database, ids] { return database->deleteLocalStudy(ids); };
}

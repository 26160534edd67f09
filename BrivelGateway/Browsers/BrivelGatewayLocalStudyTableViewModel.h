#pragma once

#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyRow.h"
#include "BrivelGateway/Browsers/LocalRowsViewModel.h"

// The studies of the local store as the local studies window lists them: searched, sorted (newest
// acquisition first until a column is chosen) and deleted with their series, images and files.
// Nothing is read until reload(). Lives on the GUI thread.
class BrivelGatewayLocalStudyTableViewModel final : public LocalRowsViewModel<BrivelGatewayLocalStudyRow> {
public:
    explicit BrivelGatewayLocalStudyTableViewModel(LocalBrowserServices services, QObject* parent = nullptr);

    static QList<SortKey> defaultSortOrder();

    // The rows' studies deleted in one call of the store; see deleteRows().
    QCoro::Task<> deleteSelectedStudies(QList<BrivelGatewayLocalStudyRow> rows) { return deleteRows(std::move(rows)); }

protected:
    std::function<QList<BrivelGatewayLocalStudyRow>()> reader() const override;
    std::function<LocalDeleteResult()> remover(QStringList ids) const override;
};

#pragma once

#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

#include <optional>

// The rows of the cloud studies table as the view model gives them; the table never sorts itself.
class BrivelCloudQidoStudyTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    // Whether a row's series can be opened (it has a study UID).
    static constexpr int openableRole = Qt::UserRole + 1;
    enum Column { details, patientName, patientID, description, modality, date, time, accession, images, studyUid };
    static const QStringList& columnTitles();

    explicit BrivelCloudQidoStudyTableModel(BrivelCloudQidoStudyTableViewModel& viewModel, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // The sort key of a column; none for Details.
    static std::optional<BrivelCloudQidoStudyTableViewModel::Field> sortField(int column);
    void reload();

private:
    BrivelCloudQidoStudyTableViewModel& m_viewModel;
    QList<BrivelCloudQidoStudyRow> m_rows;
};

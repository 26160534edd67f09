/*
 * Presents to Qt views a copy of the view model's filtered rows as ten columns. reload copies the
 * rows again only when they differ, resetting the model. data gives each column's display text,
 * the row's id under Qt::UserRole and whether its series can be opened under openableRole.
 * sortField maps a clicked column to the view model's sort field, because sorting happens in the
 * view model, not in the table.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableModel.h"

using Field = BrivelCloudQidoStudyTableViewModel::Field;

const QStringList& BrivelCloudQidoStudyTableModel::columnTitles()
{
    // The order must match the Column enum, since columnCount and headerData index this list by
    // the enum's values.
    static const QStringList titles{QStringLiteral("Details"),     QStringLiteral("Patient Name"), QStringLiteral("Patient ID"),
                                    QStringLiteral("Description"), QStringLiteral("Modality"),     QStringLiteral("Date"),
                                    QStringLiteral("Time"),        QStringLiteral("Accession"),    QStringLiteral("Images"),
                                    QStringLiteral("Study UID")};
    return titles;
}

BrivelCloudQidoStudyTableModel::BrivelCloudQidoStudyTableModel(BrivelCloudQidoStudyTableViewModel& viewModel,
                                                               QObject* parent)
    : QAbstractTableModel(parent), m_viewModel(viewModel)
{
    // Takes the rows at once, so a view attached right after construction already has data.
    reload();
}

void BrivelCloudQidoStudyTableModel::reload()
{
    // Unchanged rows skip the reset, which would otherwise clear the view's selection on every
    // refresh.
    if (m_rows == m_viewModel.filteredRows())
        return;
    beginResetModel();
    m_rows = m_viewModel.filteredRows();
    endResetModel();
}

int BrivelCloudQidoStudyTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: no index has child rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int BrivelCloudQidoStudyTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(columnTitles().size());
}

QVariant BrivelCloudQidoStudyTableModel::data(const QModelIndex& index, int role) const
{
    // The row is checked against the copy, since an index can still point past the end of it.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const BrivelCloudQidoStudyRow& row = m_rows.at(index.row());
    // Every column gives the row's id under Qt::UserRole, so the selection code can read it from
    // column 0.
    if (role == Qt::UserRole)
        return row.id;
    if (role == openableRole)
        return !row.studyInstanceUIDRaw.isEmpty();
    // Any other role is empty, so cells have no decorations or edit values.
    if (role != Qt::DisplayRole)
        return {};
    switch (index.column()) {
    case details:
        // The Details cell has no text; its delegate draws the button.
        return {};
    case patientName:
        return row.patientName;
    case patientID:
        return row.patientID;
    case description:
        return row.studyDescription;
    case modality:
        return row.modality;
    case date:
        return row.studyDateDisplay;
    case time:
        return row.studyTimeDisplay;
    case accession:
        return row.accessionNumber;
    case images:
        // The count is shown as text, so a study with no images shows "0".
        return QString::number(row.numberOfImages);
    case studyUid:
        return row.studyInstanceUID;
    }
    return {};
}

QVariant BrivelCloudQidoStudyTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < columnTitles().size())
        return columnTitles().at(section);
    return {};
}

// Date and time sort by their raw values rather than the displayed text; Details has no sort key,
// and a click on it is ignored.
std::optional<Field> BrivelCloudQidoStudyTableModel::sortField(int column)
{
    switch (column) {
    case patientName:
        return Field::patientName;
    case patientID:
        return Field::patientID;
    case description:
        return Field::studyDescription;
    case modality:
        return Field::modality;
    case date:
        return Field::studyDateRaw;
    case time:
        return Field::studyTimeRaw;
    case accession:
        return Field::accessionNumber;
    case images:
        return Field::numberOfImages;
    case studyUid:
        return Field::studyInstanceUID;
    default:
        return std::nullopt;
    }
}

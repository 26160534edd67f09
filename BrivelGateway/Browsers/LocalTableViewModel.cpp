/*
 * Implements the shared search setter and the texts of deletion outcomes and failed loads, each
 * naming the rows by the noun given at construction.
 */
#include "BrivelGateway/Browsers/LocalTableViewModel.h"

LocalTableViewModel::LocalTableViewModel(LocalBrowserServices services, QString noun, QObject* parent)
    : QObject(parent), m_services(std::move(services)), m_noun(std::move(noun))
{
}

LocalTableViewModel::~LocalTableViewModel() = default;

void LocalTableViewModel::setSearchText(const QString& text)
{
    // The same text emits nothing and does not filter again.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    // The rows are filtered and sorted again at once with the new text.
    applySearchAndSort();
}

std::optional<QString> LocalTableViewModel::deletionSummary(const LocalDeleteResult& result) const
{
    // E.g. 5 requested, 3 deleted, 2 failed: "Deleted 3 of 5 selected series. 2 failed."; with
    // nothing deleted only the failure sentence is given.
    if (result.failed <= 0)
        return std::nullopt;
    if (result.deleted <= 0)
        return QStringLiteral("Failed to delete the selected %1.").arg(m_noun);
    return QStringLiteral("Deleted %1 of %2 selected %3. %4 failed.")
        .arg(QString::number(result.deleted), QString::number(result.requested), m_noun, QString::number(result.failed));
}

QString LocalTableViewModel::emptySelectionText() const
{
    return QStringLiteral("No %1 selected for deletion.").arg(m_noun);
}

QString LocalTableViewModel::loadFailedText() const
{
    return QStringLiteral("Failed to load the local %1.").arg(m_noun);
}

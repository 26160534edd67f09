/*
 * Turns the series table view model's state and the sign-in check into what the series sheet shows
 * and enables, and runs the sheet's commands. Changes of the view model, of the selection and of
 * the auth state all come out as changed, so the sheet redraws from the getters. Deletion runs
 * from requestDelete through three modal confirmations to deleteSelectedRows and the view model's
 * deleteSelectedSeries, and then the selection is emptied. The selection is a set of row ids kept
 * here, not in the view model.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesScreenModel.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyScreenModel.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"

#include <QPointer>

BrivelCloudQidoSeriesScreenModel::BrivelCloudQidoSeriesScreenModel(BrivelCloudQidoSeriesTableViewModel& viewModel,
                                                                   GatewayAlerts& alerts,
                                                                   NotificationCenter& notifications,
                                                                   SignedIn signedIn, SignInRequest signIn,
                                                                   QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_alerts(alerts), m_signedIn(std::move(signedIn)),
      m_signIn(std::move(signIn))
{
    // Forwarded so that the sheet needs only this model's changed signal to redraw for view model
    // changes too.
    connect(&m_viewModel, &BrivelCloudQidoSeriesTableViewModel::changed, this,
            &BrivelCloudQidoSeriesScreenModel::changed);
    // Reloads only while signed in, but emits changed either way so the sheet can switch between
    // its table and the sign-in gate. The refresh task is not awaited.
    notifications.addObserver(NotificationNames::authStateChanged, this, [this](const QVariantMap&) {
        if (isSignedIn())
            m_viewModel.refresh(QStringLiteral("auth_state_changed"));
        emit changed();
    });
}

void BrivelCloudQidoSeriesScreenModel::setSelectedSeriesIDs(const QSet<QString>& ids)
{
    // An equal set emits nothing, so setting the same selection again, as the sheet's redraw can,
    // causes no further redraw.
    if (ids == m_selected)
        return;
    m_selected = ids;
    emit changed();
}

bool BrivelCloudQidoSeriesScreenModel::isDeleteDisabled() const
{
    return !isSignedIn() || m_viewModel.isLoading() || m_viewModel.isDeleting() || m_selected.isEmpty();
}

bool BrivelCloudQidoSeriesScreenModel::isRefreshDisabled() const
{
    return !isSignedIn() || m_viewModel.isLoading();
}

bool BrivelCloudQidoSeriesScreenModel::hasFailed() const
{
    // An error that is present but empty does not count as a failure.
    return m_viewModel.lastError() && !m_viewModel.lastError()->isEmpty();
}

QString BrivelCloudQidoSeriesScreenModel::statusText(const QLocale& locale) const
{
    if (hasFailed())
        return *m_viewModel.lastError();
    if (m_viewModel.lastUpdatedAt())
        return QStringLiteral("Last refresh: ") +
               BrivelCloudQidoStudyScreenModel::lastRefreshText(*m_viewModel.lastUpdatedAt(), locale);
    return isSignedIn() ? QStringLiteral("No Brivel Cloud series loaded yet.")
                        : QStringLiteral("Sign in to load Brivel Cloud series.");
}

QString BrivelCloudQidoSeriesScreenModel::selectedCountText() const
{
    if (!isSignedIn() || m_selected.isEmpty())
        return {};
    return QString::number(m_selected.size()) + QStringLiteral(" selected");
}

// Rows win over every other state, and a running load wins over an earlier error, so a reload
// hides the old failure while it runs.
std::optional<BrivelCloudQidoSeriesScreenModel::EmptyStateKind> BrivelCloudQidoSeriesScreenModel::emptyStateKind() const
{
    if (!m_viewModel.filteredRows().isEmpty())
        return std::nullopt;
    if (m_viewModel.isLoading())
        return EmptyStateKind::loading;
    if (hasFailed())
        return EmptyStateKind::failed;
    return EmptyStateKind::nothingFound;
}

QString BrivelCloudQidoSeriesScreenModel::emptyStateText() const
{
    // With rows present this falls back to the nothing-found text, which the sheet does not show
    // because it hides the empty state then.
    switch (emptyStateKind().value_or(EmptyStateKind::nothingFound)) {
    case EmptyStateKind::loading:
        return QStringLiteral("Loading Brivel Cloud series…");
    case EmptyStateKind::failed:
        return QStringLiteral("Brivel Cloud series could not be loaded.");
    case EmptyStateKind::nothingFound:
        return QStringLiteral("No Brivel Cloud series found.");
    }
    return {};
}

BrivelCloudQidoSeriesScreenModel::Alert BrivelCloudQidoSeriesScreenModel::deleteConfirmationAlert(
    DeleteConfirmationStep step) const
{
    // The count is the whole selection, which can include ids of rows the search currently hides.
    return ::deleteConfirmationAlert(step, m_selected.size(), QStringLiteral("series"), QStringLiteral("Series"));
}

void BrivelCloudQidoSeriesScreenModel::appeared()
{
    // The flag is set only when a load actually starts, so a show while signed out leaves the
    // first load for a later show.
    if (m_loadedOnce || !isSignedIn())
        return;
    m_loadedOnce = true;
    m_viewModel.refresh(QStringLiteral("sheet_open"));
}

void BrivelCloudQidoSeriesScreenModel::refresh()
{
    // Not guarded here: the view model itself drops a refresh while a load runs.
    m_viewModel.refresh(QStringLiteral("manual_refresh_button"));
}

void BrivelCloudQidoSeriesScreenModel::requestDelete()
{
    // The check runs again before each step because loading, deleting or the sign-in state can
    // change while a modal alert runs its event loop. Only answer 0 goes on to the next step.
    for (const DeleteConfirmationStep step :
         {DeleteConfirmationStep::first, DeleteConfirmationStep::second, DeleteConfirmationStep::third}) {
        if (isDeleteDisabled())
            return;
        const Alert alert = deleteConfirmationAlert(step);
        QPointer<BrivelCloudQidoSeriesScreenModel> self(this);
        const int chosen = m_alerts.runModal(GatewayAlert::confirmation(alert.title, alert.message, alert.primaryButton));
        if (!self || chosen != 0)
            return;   // gone with its sheet while the alert was open, or not confirmed
    }
    // The deletion task is started but not awaited.
    deleteSelectedRows();
}

QCoro::Task<> BrivelCloudQidoSeriesScreenModel::deleteSelectedRows()
{
    // Taken from all rows, not the filtered ones, so selected series hidden by the search are
    // deleted as well: with three selected and one hidden by the search, all three are sent.
    QList<BrivelCloudQidoSeriesRow> rows;
    for (const BrivelCloudQidoSeriesRow& row : m_viewModel.allRows()) {
        if (m_selected.contains(row.id))
            rows << row;
    }
    // No selected id matches a row: nothing is deleted and the selection stays.
    if (rows.isEmpty())
        co_return;
    // The model may be destroyed while the deletion is awaited; the selection is cleared only if
    // it still exists.
    QPointer<BrivelCloudQidoSeriesScreenModel> self(this);
    QCoro::Task<> deletion = m_viewModel.deleteSelectedSeries(std::move(rows));
    co_await std::move(deletion);
    if (self)
        setSelectedSeriesIDs({});
}

void BrivelCloudQidoSeriesScreenModel::requestSignIn()
{
    // With no sign-in function set, the button does nothing.
    if (m_signIn)
        m_signIn();
}

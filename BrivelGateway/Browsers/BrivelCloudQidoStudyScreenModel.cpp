/*
 * Keeps the cloud studies screen's own state (the set of selected row ids, the study whose series
 * sheet is presented and the current delete confirmation step) and derives from it and the view
 * model the buttons' enabled states, the status line and the empty-state text. Each change here
 * emits changed, and the view model's changed is forwarded as this model's own, so a screen bound
 * to this one signal redraws on either. Deleting goes requestDelete, then
 * advanceDeleteConfirmation for each later step, then deleteSelectedRows. A sign-out seen through
 * the auth notification drops all of this state together with the view model's results.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyScreenModel.h"

#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "KorUtils/Formatting/DateUtils.h"

#include <QPointer>
#include <QTimer>

BrivelCloudQidoStudyScreenModel::BrivelCloudQidoStudyScreenModel(BrivelCloudQidoStudyTableViewModel& viewModel,
                                                                 NotificationCenter& notifications, SignedIn signedIn,
                                                                 SignInRequest signIn, QObject* parent)
    : QObject(parent), m_viewModel(viewModel), m_notifications(notifications), m_signedIn(std::move(signedIn)), m_signIn(std::move(signIn))
{
    // Forwarding the view model's signal lets the screen listen to this object alone for every
    // redraw.
    connect(&m_viewModel, &BrivelCloudQidoStudyTableViewModel::changed, this, &BrivelCloudQidoStudyScreenModel::changed);
    // The notification's payload is ignored; the sign-in state is read again from the signedIn
    // callable.
    notifications.addObserver(NotificationNames::authStateChanged, this,
                              [this](const QVariantMap&) { handleAuthStateChanged(); });
}

void BrivelCloudQidoStudyScreenModel::setSelectedStudyIDs(const QSet<QString>& ids)
{
    // An equal set emits nothing, so writing back the selection the table already shows does not
    // start another refresh.
    if (ids == m_selected)
        return;
    m_selected = ids;
    emit changed();
}

void BrivelCloudQidoStudyScreenModel::presentSeries(const BrivelCloudQidoStudyRow& row)
{
    // Without a raw study UID there is nothing to ask the series for, so no sheet is presented and
    // nothing is emitted.
    if (row.studyInstanceUIDRaw.isEmpty())
        return;
    m_presentedSeries = BrivelCloudSeriesStudyContext::of(row);
    emit changed();
}

void BrivelCloudQidoStudyScreenModel::dismissSeries()
{
    m_presentedSeries.reset();
    emit changed();
}

bool BrivelCloudQidoStudyScreenModel::isDeleteDisabled() const
{
    // Deleting is blocked while signed out, while a query or a deletion runs, and while nothing is
    // selected.
    return !isSignedIn() || m_viewModel.isLoading() || m_viewModel.isDeleting() || m_selected.isEmpty();
}

bool BrivelCloudQidoStudyScreenModel::isQueryDisabled() const
{
    return m_viewModel.isLoading() || !isSignedIn();
}

BrivelCloudQidoStudyScreenModel::StatusKind BrivelCloudQidoStudyScreenModel::statusKind() const
{
    // The first match wins: an error with text, then a refresh time, then the hints. An empty
    // error string counts as no error, and while both an error and a refresh time are set the
    // error shows.
    if (m_viewModel.lastError() && !m_viewModel.lastError()->isEmpty())
        return StatusKind::error;
    if (m_viewModel.lastUpdatedAt())
        return StatusKind::lastRefresh;
    if (!isSignedIn())
        return StatusKind::signedOutHint;
    if (!m_viewModel.hasExecutedQuery())
        return StatusKind::notQueriedHint;
    return StatusKind::nothingFoundHint;
}

QString BrivelCloudQidoStudyScreenModel::statusText(const QLocale& locale) const
{
    switch (statusKind()) {
    case StatusKind::error:
        // lastError holds a value here, since statusKind returns error only when it does.
        return *m_viewModel.lastError();
    case StatusKind::lastRefresh:
        return QStringLiteral("Last refresh: ") + lastRefreshText(*m_viewModel.lastUpdatedAt(), locale);
    case StatusKind::signedOutHint:
        return QStringLiteral("Sign in to load Brivel Cloud studies.");
    case StatusKind::notQueriedHint:
        return QStringLiteral("Set filters and click Query to load Brivel Cloud studies.");
    case StatusKind::nothingFoundHint:
        return QStringLiteral("No Brivel Cloud studies found for the current filters.");
    }
    return {};
}

BrivelCloudQidoStudyScreenModel::EmptyStateKind BrivelCloudQidoStudyScreenModel::emptyStateKind() const
{
    // Loading wins over everything; an error then uses the status line's own rule, so an empty
    // error string is not shown as a failure.
    if (m_viewModel.isLoading())
        return EmptyStateKind::loading;
    if (statusKind() == StatusKind::error)
        return EmptyStateKind::failed;
    return m_viewModel.hasExecutedQuery() ? EmptyStateKind::nothingFound : EmptyStateKind::notQueried;
}

QString BrivelCloudQidoStudyScreenModel::emptyStateText() const
{
    switch (emptyStateKind()) {
    case EmptyStateKind::loading:
        return QStringLiteral("Loading Brivel Cloud studies…");
    case EmptyStateKind::failed:
        return QStringLiteral("Brivel Cloud studies could not be loaded.");
    case EmptyStateKind::nothingFound:
        return QStringLiteral("No Brivel Cloud studies found for the current filters.");
    case EmptyStateKind::notQueried:
        return QStringLiteral("No query executed yet. Set filters and click Query.");
    }
    return {};
}

QString BrivelCloudQidoStudyScreenModel::selectedCountText() const
{
    // Hidden while signed out, so a leftover selection count never shows over the gate; with 3 ids
    // selected the text is "3 selected".
    if (!isSignedIn() || m_selected.isEmpty())
        return {};
    return QString::number(m_selected.size()) + QStringLiteral(" selected");
}

const QStringList& BrivelCloudQidoStudyScreenModel::modalityOptions()
{
    // Built once, on the first call, by splitting the space-separated codes; their order is the
    // order of the filter's items.
    static const QStringList options = QStringLiteral(
        "AR ASMT AU BDUS BI BMD CR CT CUS DG DX ECG EPS ES FID GM HC HD IO IVOCT IVUS KER KO LEN LS MG MR NM OAM OCT OP "
        "OPM OPT OPV OSS OT PLAN PR PT PX REG RESP RF RG RTDOSE RTIMAGE RTPLAN RTRECORD RTSTRUCT RWV SEG SM SMR SR STAIN "
        "TG US VA XA XC").split(QLatin1Char(' '));
    return options;
}

QString BrivelCloudQidoStudyScreenModel::lastRefreshText(const QDateTime& time, const QLocale& locale)
{
    return DateUtils::dateTimeWithSeconds(time, locale);
}

BrivelCloudQidoStudyScreenModel::Alert BrivelCloudQidoStudyScreenModel::deleteConfirmationAlert(
    DeleteConfirmationStep step) const
{
    // The leading :: reaches the free function of the same name, which builds the alert's texts
    // from the step, the count and the two nouns.
    return ::deleteConfirmationAlert(step, m_selected.size(), QStringLiteral("studies"), QStringLiteral("Studies"));
}

void BrivelCloudQidoStudyScreenModel::requestDelete()
{
    // The same gate as the button's enabled state, so the delete key cannot open a confirmation
    // the button could not.
    if (isDeleteDisabled())
        return;
    m_step = DeleteConfirmationStep::first;
    emit changed();
}

void BrivelCloudQidoStudyScreenModel::advanceDeleteConfirmation(DeleteConfirmationStep step)
{
    m_step.reset();
    emit changed();
    // The context argument ties the call to this object, so the next step is not set once the
    // model is gone.
    QTimer::singleShot(0, this, [this, step] {
        m_step = step;
        emit changed();
    });
}

void BrivelCloudQidoStudyScreenModel::cancelDeleteConfirmation()
{
    m_step.reset();
    emit changed();
}

QCoro::Task<> BrivelCloudQidoStudyScreenModel::deleteSelectedRows()
{
    // The alert's step is cleared before the deletion starts, so the view does not open another
    // alert while it runs.
    m_step.reset();
    emit changed();
    QList<BrivelCloudQidoStudyRow> rows;
    // Rows come from the full list, not the filtered one, so selected studies that the search
    // hides are deleted too.
    for (const BrivelCloudQidoStudyRow& row : m_viewModel.allRows()) {
        if (m_selected.contains(row.id))
            rows << row;
    }
    // When no row matches the selection, nothing is asked of the cloud and the selection stays as
    // it is.
    if (rows.isEmpty())
        co_return;
    // The model can be destroyed while the deletion awaits; the guard then keeps the code after it
    // from touching this object.
    QPointer<BrivelCloudQidoStudyScreenModel> self(this);
    QCoro::Task<> deletion = m_viewModel.deleteSelectedStudies(std::move(rows));
    co_await std::move(deletion);
    if (!self)
        co_return;
    // The selection is emptied only after the deletion has finished.
    setSelectedStudyIDs({});
}

QCoro::Task<> BrivelCloudQidoStudyScreenModel::startQuery(QString trigger)
{
    // While signed out nothing happens, and the selection is kept.
    if (!isSignedIn())
        co_return;
    // Emptied before the query, so no ids of the previous results stay selected.
    setSelectedStudyIDs({});
    QCoro::Task<> query = m_viewModel.runQuery(std::move(trigger));
    co_await std::move(query);
}

void BrivelCloudQidoStudyScreenModel::handleAuthStateChanged()
{
    // Only a sign-out acts here; a sign-in keeps everything.
    if (isSignedIn())
        return;
    // Nothing of one account stays for the next: selection, rows and the series sheet go.
    m_selected.clear();
    m_presentedSeries.reset();
    m_step.reset();
    m_viewModel.clearResults();
    emit changed();
}

void BrivelCloudQidoStudyScreenModel::requestSignIn()
{
    // An empty callable makes the request do nothing.
    if (m_signIn)
        m_signIn();
}

/*
 * Reloads the view model on each sync-state notification, on the GUI thread, unless a deletion
 * runs. The delete confirmation steps from first to second to third, and each next alert is set
 * from a queued call after the current one is cleared. The third confirmation runs
 * performDelete(), which awaits the view model and clears the selection only when something was
 * deleted. Status, selection and placeholder texts are built from the view model's state and the
 * nouns.
 */
#include "BrivelGateway/Browsers/LocalTableScreenModel.h"

#include "BrivelGateway/Browsers/LocalTableViewModel.h"
#include "BrivelGateway/Events/NotificationCenter.h"
#include "BrivelGateway/Events/NotificationNames.h"
#include "KorUtils/Concurrency/OnGuiThread.h"
#include "KorUtils/Formatting/DateUtils.h"

#include <QMetaObject>
#include <QPointer>

LocalTableScreenModel::LocalTableScreenModel(std::unique_ptr<LocalTableViewModel> model, NotificationCenter& notifications,
                                             Nouns nouns, QObject* parent)
    : QObject(parent), m_model(std::move(model)), m_notifications(notifications), m_nouns(std::move(nouns))
{
    // A QPointer rather than this goes to the callback, since it becomes null once the screen is
    // destroyed.
    QPointer<LocalTableScreenModel> self(this);
    m_syncStateObserver =
        m_notifications.addObserver(NotificationNames::localSyncStateChanged, this, [self](const QVariantMap&) {
            onGuiThread(self, [](LocalTableScreenModel& screen) {
                // A deletion loads by itself when it ends.
                if (!screen.m_model->isDeleting())
                    screen.m_model->reload();
            });
        });
}

LocalTableScreenModel::~LocalTableScreenModel()
{
    // Removing the observer here keeps notifications from reaching a destroyed screen.
    m_notifications.removeObserver(m_syncStateObserver);
}

void LocalTableScreenModel::setSelectedIDs(const QSet<QString>& ids)
{
    // An equal set emits nothing, so re-applying the same selection does not trigger its
    // listeners.
    if (ids == m_selectedIDs)
        return;
    m_selectedIDs = ids;
    emit selectionChanged();
}

bool LocalTableScreenModel::isDeleteDisabled() const
{
    return m_model->isLoading() || m_model->isDeleting() || m_selectedIDs.isEmpty();
}

bool LocalTableScreenModel::isRefreshDisabled() const
{
    return m_model->isLoading() || m_model->isDeleting();
}

void LocalTableScreenModel::requestDelete()
{
    if (!isDeleteDisabled())
        setDeleteConfirmationStep(LocalDeleteConfirmationStep::first);
}

void LocalTableScreenModel::advanceDeleteConfirmation(LocalDeleteConfirmationStep step)
{
    // Clearing first and setting the next step only from the event loop makes the step pass
    // through none, e.g. first, then none at once, then second after control returns.
    setDeleteConfirmationStep(std::nullopt);
    QMetaObject::invokeMethod(
        this, [this, step] { setDeleteConfirmationStep(step); }, Qt::QueuedConnection);
}

void LocalTableScreenModel::cancelDeleteConfirmation()
{
    setDeleteConfirmationStep(std::nullopt);
}

void LocalTableScreenModel::confirmDeleteStep()
{
    // Without a current step, e.g. after a cancel, the press does nothing.
    if (!m_deleteConfirmationStep)
        return;
    switch (*m_deleteConfirmationStep) {
    case LocalDeleteConfirmationStep::first:
        advanceDeleteConfirmation(LocalDeleteConfirmationStep::second);
        return;
    case LocalDeleteConfirmationStep::second:
        advanceDeleteConfirmation(LocalDeleteConfirmationStep::third);
        return;
    case LocalDeleteConfirmationStep::third:
        // The step is cleared before the deletion starts, so no alert stays up while it runs.
        setDeleteConfirmationStep(std::nullopt);
        performDelete();   // reports through the view model
        return;
    }
}

QCoro::Task<> LocalTableScreenModel::performDelete()
{
    QPointer<LocalTableScreenModel> self(this);
    // deleteRowsWithIDs takes its set by value, so the ids are fixed here; a later change of the
    // selection does not alter what is deleted.
    const bool deleted = co_await m_model->deleteRowsWithIDs(m_selectedIDs);
    // The screen may be destroyed during the await, so self is checked before touching it; when
    // nothing was deleted the selection stays.
    if (self && deleted)
        setSelectedIDs({});
}

std::optional<LocalTableScreenModel::Alert> LocalTableScreenModel::deleteConfirmationAlert() const
{
    if (!m_deleteConfirmationStep)
        return std::nullopt;
    return alert(*m_deleteConfirmationStep, m_nouns, m_selectedIDs.size());
}

LocalTableScreenModel::Alert LocalTableScreenModel::alert(LocalDeleteConfirmationStep step, const Nouns& nouns,
                                                          qsizetype selected)
{
    // E.g. third step, 2 selected, plural "studies": "This action is permanent. Delete 2 selected
    // studies now?"
    const QString count = QString::number(selected);
    switch (step) {
    case LocalDeleteConfirmationStep::first:
        return {QStringLiteral("Delete Selected %1? (1/3)").arg(nouns.title),
                QStringLiteral("You selected %1 %2. Continue to the next confirmation.").arg(count, nouns.plural),
                QStringLiteral("Continue")};
    case LocalDeleteConfirmationStep::second:
        return {QStringLiteral("Delete Selected %1? (2/3)").arg(nouns.title),
                QStringLiteral("This will remove the selected %1 from local Brivel Gateway storage. Continue?").arg(nouns.plural),
                QStringLiteral("Continue")};
    case LocalDeleteConfirmationStep::third:
        return {QStringLiteral("Final Confirmation (3/3)"),
                QStringLiteral("This action is permanent. Delete %1 selected %2 now?").arg(count, nouns.plural),
                QStringLiteral("Delete")};
    }
    // Reached only for a step outside the enumeration, giving an empty alert.
    return {};
}

void LocalTableScreenModel::appeared()
{
    m_model->reload();
}

void LocalTableScreenModel::refresh()
{
    m_model->reload();
}

LocalTableScreenModel::StatusLine LocalTableScreenModel::statusLine() const
{
    // An error that is present but empty falls through, so it does not hide the last refresh time.
    if (m_model->lastError() && !m_model->lastError()->isEmpty())
        return {StatusLine::Kind::error, *m_model->lastError()};
    if (m_model->lastUpdatedAt())
        return {StatusLine::Kind::lastRefresh, lastRefreshText(*m_model->lastUpdatedAt())};
    // With neither an error nor a load time, e.g. before the first load, the series sheet reads
    // "No local series loaded yet."
    return {StatusLine::Kind::hint, QStringLiteral("No local %1 loaded yet.").arg(m_nouns.plural)};
}

QString LocalTableScreenModel::selectedCountText() const
{
    if (m_selectedIDs.isEmpty())
        return {};
    return QString::number(m_selectedIDs.size()) + QStringLiteral(" selected");
}

QString LocalTableScreenModel::deletingText() const
{
    return QStringLiteral("Deleting selected %1...").arg(m_nouns.plural);
}

QString LocalTableScreenModel::placeholderText() const
{
    // Chosen by isLoading() alone; the screen shows it when there are no rows.
    return m_model->isLoading() ? QStringLiteral("Loading local %1...").arg(m_nouns.plural)
                               : QStringLiteral("No local %1 found.").arg(m_nouns.plural);
}

QString LocalTableScreenModel::lastRefreshText(const QDateTime& time, const QLocale& locale)
{
    return QStringLiteral("Last refresh: ") + DateUtils::dateTimeWithSeconds(time, locale);
}

void LocalTableScreenModel::setDeleteConfirmationStep(std::optional<LocalDeleteConfirmationStep> step)
{
    // Setting the same step emits nothing.
    if (step == m_deleteConfirmationStep)
        return;
    m_deleteConfirmationStep = step;
    emit deleteConfirmationStepChanged();
}

#pragma once

#include "BrivelGateway/Browsers/LocalDeleteConfirmationStep.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

class LocalTableViewModel;
class NotificationCenter;

// What a local screen (the studies window's screen or the series sheet) holds beside its view model:
// the selection by row id, the step of the three-step delete confirmation, and the texts its header
// shows. It loads when first shown, on Refresh, and on every change of sync states while no deletion
// runs. No widgets: the screen binds to it. Lives on the GUI thread.
class LocalTableScreenModel : public QObject {
    Q_OBJECT

public:
    // What the screen lists, in its texts: "Studies" and "studies", or "Series" and "series".
    struct Nouns {
        QString title;
        QString plural;
    };
    struct Alert {
        QString title;
        QString message;
        QString primaryButton;   // destructive; the other is the standard Cancel
        bool operator==(const Alert&) const = default;
    };
    struct StatusLine {
        enum class Kind { error, lastRefresh, hint };
        Kind kind = Kind::hint;
        QString text;
        bool operator==(const StatusLine&) const = default;
    };

    ~LocalTableScreenModel() override;

    LocalTableViewModel& tableModel() const { return *m_model; }

    const QSet<QString>& selectedIDs() const { return m_selectedIDs; }
    void setSelectedIDs(const QSet<QString>& ids);
    const std::optional<LocalDeleteConfirmationStep>& deleteConfirmationStep() const { return m_deleteConfirmationStep; }

    // While loading or deleting, or without a selection.
    bool isDeleteDisabled() const;
    bool isRefreshDisabled() const;
    // Starts the confirmation at its first step unless deletion is disabled.
    void requestDelete();
    // Closes the current alert; the next one opens once control is back in the event loop.
    void advanceDeleteConfirmation(LocalDeleteConfirmationStep step);
    void cancelDeleteConfirmation();
    // The primary button of the shown alert: the next step, or the deletion after the third.
    void confirmDeleteStep();
    // Deletes the rows of the full list (also those the search hides) whose ids are selected, then
    // empties the selection; does nothing, keeping the selection, when no selected id has a row.
    QCoro::Task<> performDelete();
    // The alert of the current step; none without one. N counts every selected id.
    std::optional<Alert> deleteConfirmationAlert() const;
    static Alert alert(LocalDeleteConfirmationStep step, const Nouns& nouns, qsizetype selected);

    // The screen was shown for the first time, or Refresh was pressed: loads.
    void appeared();
    void refresh();

    StatusLine statusLine() const;
    // "<n> selected"; empty without a selection.
    QString selectedCountText() const;
    QString deletingText() const;
    // The content area without rows: while loading, else the empty state.
    QString placeholderText() const;
    // "Last refresh: " and the time in the user's locale with abbreviated month, to the second.
    static QString lastRefreshText(const QDateTime& time, const QLocale& locale = QLocale());

signals:
    void selectionChanged();
    void deleteConfirmationStepChanged();

protected:
    // Owns the model, which lives as long as the screen.
    LocalTableScreenModel(std::unique_ptr<LocalTableViewModel> model, NotificationCenter& notifications, Nouns nouns,
                          QObject* parent);

private:
    void setDeleteConfirmationStep(std::optional<LocalDeleteConfirmationStep> step);

    std::unique_ptr<LocalTableViewModel> m_model;
    NotificationCenter& m_notifications;
    const Nouns m_nouns;
    QSet<QString> m_selectedIDs;
    std::optional<LocalDeleteConfirmationStep> m_deleteConfirmationStep;
    int m_syncStateObserver = 0;
};

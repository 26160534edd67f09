#pragma once

#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoStudyTableViewModel.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class NotificationCenter;

// What the cloud studies screen shows and does, without widgets: the selection, the three-step
// delete confirmation, the status line, which buttons are enabled, the series sheet to present and
// the reaction to a sign-out. The screen binds to it; its view model does the cloud work. Lives on
// the GUI thread.
class BrivelCloudQidoStudyScreenModel : public QObject {
    Q_OBJECT

public:
    using SignedIn = std::function<bool()>;
    using SignInRequest = std::function<void()>;

    // The status line's first element.
    enum class StatusKind { error, lastRefresh, signedOutHint, notQueriedHint, nothingFoundHint };

    using Alert = DeleteConfirmationAlert;

    // What the results area shows over the table while it has no rows. A failed query never says
    // that nothing was found.
    enum class EmptyStateKind { loading, failed, nothingFound, notQueried };

    // signedIn tells the sign-in state at any moment; signIn asks for the sign-in sheet. Every
    // "BrivelGateway.authStateChanged" of notifications is handled while the model lives.
    BrivelCloudQidoStudyScreenModel(BrivelCloudQidoStudyTableViewModel& viewModel, NotificationCenter& notifications,
                                    SignedIn signedIn, SignInRequest signIn, QObject* parent = nullptr);

    BrivelCloudQidoStudyTableViewModel& viewModel() const { return m_viewModel; }
    bool isSignedIn() const { return m_signedIn(); }
    // What the series sheet needs of the screen.
    const SignedIn& signedInCheck() const { return m_signedIn; }
    const SignInRequest& signInRequest() const { return m_signIn; }
    NotificationCenter& notifications() const { return m_notifications; }

    const QSet<QString>& selectedStudyIDs() const { return m_selected; }
    void setSelectedStudyIDs(const QSet<QString>& ids);
    const std::optional<BrivelCloudSeriesStudyContext>& presentedSeriesStudy() const { return m_presentedSeries; }
    // Details of a row: the series sheet of that study; nothing for a row without study UID.
    void presentSeries(const BrivelCloudQidoStudyRow& row);
    void dismissSeries();
    const std::optional<DeleteConfirmationStep>& deleteConfirmationStep() const { return m_step; }

    bool isDeleteDisabled() const;
    bool isQueryDisabled() const;

    StatusKind statusKind() const;
    // The text of the status line's first element.
    QString statusText(const QLocale& locale = QLocale()) const;
    EmptyStateKind emptyStateKind() const;
    QString emptyStateText() const;
    // "N selected" while signed in with a selection, else empty.
    QString selectedCountText() const;
    // The modality codes the filter offers after "Any".
    static const QStringList& modalityOptions();
    static QString lastRefreshText(const QDateTime& time, const QLocale& locale);
    Alert deleteConfirmationAlert(DeleteConfirmationStep step) const;

    // The Delete Selected button and the delete key: the first confirmation, when deleting is allowed.
    void requestDelete();
    // Closes the current alert now and opens the next one on a later turn of the event loop.
    void advanceDeleteConfirmation(DeleteConfirmationStep step);
    // Cancel, or any other way of closing an alert.
    void cancelDeleteConfirmation();
    // Delete in the last alert: deletes the selected rows of the full list, then empties the selection.
    QCoro::Task<> deleteSelectedRows();
    // The Query button ("manual_query_button") and Return in a filter field ("filter_submit").
    QCoro::Task<> startQuery(QString trigger);
    void handleAuthStateChanged();
    // The sign-in gate's button.
    void requestSignIn();

signals:
    void changed();

private:
    BrivelCloudQidoStudyTableViewModel& m_viewModel;
    NotificationCenter& m_notifications;
    SignedIn m_signedIn;
    SignInRequest m_signIn;
    QSet<QString> m_selected;
    std::optional<BrivelCloudSeriesStudyContext> m_presentedSeries;
    std::optional<DeleteConfirmationStep> m_step;
};

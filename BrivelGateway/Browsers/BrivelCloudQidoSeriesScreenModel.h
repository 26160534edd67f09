#pragma once

#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoSeriesTableViewModel.h"

#include <QCoro/QCoroTask>
#include <QLocale>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class GatewayAlerts;
class NotificationCenter;

// What the cloud series sheet shows and does, without widgets: the selection, the status line and the
// empty state, which buttons are enabled, the loads (on the first appearance and on every sign-in
// check while signed in) and the three-step delete confirmation, asked through the alerts before the
// selected series are deleted. The sheet binds to it; its view model does the cloud work. Lives on the
// GUI thread.
class BrivelCloudQidoSeriesScreenModel : public QObject {
    Q_OBJECT

public:
    using SignedIn = std::function<bool()>;
    using SignInRequest = std::function<void()>;
    using Alert = DeleteConfirmationAlert;

    // What the table area shows over the table while it has no rows. A failed load never says that
    // nothing was found.
    enum class EmptyStateKind { loading, failed, nothingFound };

    // signedIn tells the sign-in state at any moment; signIn asks for the sign-in sheet. Every
    // "BrivelGateway.authStateChanged" of notifications is handled while the model lives.
    BrivelCloudQidoSeriesScreenModel(BrivelCloudQidoSeriesTableViewModel& viewModel, GatewayAlerts& alerts,
                                     NotificationCenter& notifications, SignedIn signedIn, SignInRequest signIn,
                                     QObject* parent = nullptr);

    BrivelCloudQidoSeriesTableViewModel& viewModel() const { return m_viewModel; }
    bool isSignedIn() const { return m_signedIn(); }

    const QSet<QString>& selectedSeriesIDs() const { return m_selected; }
    void setSelectedSeriesIDs(const QSet<QString>& ids);

    bool isDeleteDisabled() const;
    bool isRefreshDisabled() const;
    // The last error, else the time of the last refresh, else what to do first.
    QString statusText(const QLocale& locale = QLocale()) const;
    bool hasFailed() const;
    // "N selected" while signed in with a selection, else empty.
    QString selectedCountText() const;
    // None while there are rows to show.
    std::optional<EmptyStateKind> emptyStateKind() const;
    QString emptyStateText() const;
    Alert deleteConfirmationAlert(DeleteConfirmationStep step) const;

    // The sheet came on screen: the first time, while signed in, the series load.
    void appeared();
    // The Refresh button.
    void refresh();
    // The Delete Selected button and the delete key: the three confirmations, each a modal alert,
    // then the deletion; any other answer, or deleting no longer allowed, stops it.
    void requestDelete();
    // Deletes the selected rows of the full list, then empties the selection.
    QCoro::Task<> deleteSelectedRows();
    // The sign-in gate's button.
    void requestSignIn();

signals:
    void changed();

private:
    BrivelCloudQidoSeriesTableViewModel& m_viewModel;
    GatewayAlerts& m_alerts;
    SignedIn m_signedIn;
    SignInRequest m_signIn;
    QSet<QString> m_selected;
    bool m_loadedOnce = false;
};

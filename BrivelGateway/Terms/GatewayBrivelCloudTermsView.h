#pragma once

#include "BrivelGateway/Terms/GatewayBrivelCloudTermsViewModel.h"

#include <QDialog>
#include <QPointer>

#include <functional>

class ActivityIndicator;
class GatewayBrivelCloudTermsCoordinator;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTextBrowser;

// The terms and conditions sheet: a window-modal dialog over its presenter's window, showing the
// presenter's coordinator (the terms as inline Markdown), with Accept enabled once the end of the text
// has been in view. The user cannot dismiss it; it closes when the coordinator stops showing the
// terms. Links of the text open in the system's handler when they are http, https or mailto.
class GatewayBrivelCloudTermsView : public QDialog {
    Q_OBJECT
public:
    static constexpr int minimumWidth = 640;
    static constexpr int minimumHeight = 520;

    GatewayBrivelCloudTermsView(GatewayBrivelCloudTermsCoordinator& coordinator, std::function<void()> onAccepted,
                                std::function<void()> onDeclined, QWidget* parent = nullptr);

    GatewayBrivelCloudTermsViewModel& model() { return m_model; }
    // Opens the link the way a click on it does: only an active one, in the system's handler.
    static void openLink(const QUrl& url);
    // How a presenter shows its coordinator's terms, called on each of the coordinator's changes: while
    // the terms are to be shown, the sheet is open over the presenter's window (made on first need,
    // kept in `sheet` and owned by the presenter, which deletes it before the coordinator goes). The
    // sheet closes itself when they no longer are.
    static void present(QPointer<GatewayBrivelCloudTermsView>& sheet, GatewayBrivelCloudTermsCoordinator& coordinator,
                        QWidget* presenter, const std::function<void()>& onAccepted,
                        const std::function<void()>& onDeclined);

public slots:
    // Escape and the close button do nothing: the choice is Accept or Decline.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void reportTextBottom();

    GatewayBrivelCloudTermsViewModel m_model;
    QLabel* m_reason = nullptr;
    QStackedLayout* m_termsArea = nullptr;
    QWidget* m_loading = nullptr;
    QTextBrowser* m_text = nullptr;
    QObject* m_textViewport = nullptr;   // compared only, never used
    QString m_renderedText;
    QWidget* m_hint = nullptr;
    QLabel* m_error = nullptr;
    ActivityIndicator* m_progress = nullptr;
    QPushButton* m_decline = nullptr;
    QPushButton* m_accept = nullptr;
};

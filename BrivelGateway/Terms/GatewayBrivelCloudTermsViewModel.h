#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class GatewayBrivelCloudTermsCoordinator;

// The terms sheet: what it shows of its presenter's coordinator, whether the user has seen the end
// of the text (Accept waits for it), and the answer with the presenter's callback after a success.
// Lives on the GUI thread; an answer under way when the sheet goes carries on in the coordinator,
// and nothing resumes into a model that is gone.
class GatewayBrivelCloudTermsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasScrolledToBottom READ hasScrolledToBottom NOTIFY changed)
    Q_PROPERTY(bool showsLoadingOnly READ showsLoadingOnly NOTIFY changed)
    Q_PROPERTY(bool showsScrollHint READ showsScrollHint NOTIFY changed)
    Q_PROPERTY(bool showsProgress READ showsProgress NOTIFY changed)
    Q_PROPERTY(bool canAccept READ canAccept NOTIFY changed)
    Q_PROPERTY(bool canDecline READ canDecline NOTIFY changed)
    Q_PROPERTY(QString termsText READ termsText NOTIFY changed)
    Q_PROPERTY(QString reasonText READ reasonText NOTIFY changed)   // empty: no line
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)     // empty: no line
    Q_PROPERTY(bool isPresented READ isPresented NOTIFY changed)

public:
    inline static const QString title = QStringLiteral("Brivel Cloud Terms & Conditions");
    inline static const QString subtitle =
        QStringLiteral("Please review and accept the Terms & Conditions before using Brivel Cloud.");
    inline static const QString scrollHint =
        QStringLiteral("Please scroll to the end of the Terms and Conditions to continue.");
    inline static const QString declineTitle = QStringLiteral("Decline");
    inline static const QString acceptTitle = QStringLiteral("Accept");
    // How far below the visible area the end of the text may lie and still count as read.
    static constexpr qreal endTolerance = 8.0;

    GatewayBrivelCloudTermsViewModel(GatewayBrivelCloudTermsCoordinator& coordinator, std::function<void()> onAccepted,
                                     std::function<void()> onDeclined, QObject* parent = nullptr);

    bool hasScrolledToBottom() const { return m_hasScrolledToBottom; }
    // Loading with no text yet: the terms area shows only a spinner.
    bool showsLoadingOnly() const;
    bool showsScrollHint() const { return !m_hasScrolledToBottom; }
    bool showsProgress() const;
    bool canAccept() const;
    bool canDecline() const;
    QString termsText() const;
    QString reasonText() const;
    QString errorText() const;
    // While the coordinator has terms to show.
    bool isPresented() const;

    // Every presentation asks for the text to be read to its end again.
    void appeared();
    // The bottom edge of the text's end, measured from the top of the visible area, and that area's
    // height; the text counts as read once the end is in view (within endTolerance).
    void reportTextBottom(qreal bottom, qreal visibleHeight);
    static bool reachesEnd(qreal bottom, qreal visibleHeight);

    // Send the answer; the presenter's callback runs after a success.
    QCoro::Task<> accept();
    QCoro::Task<> decline();

signals:
    void changed();

private:
    QPointer<GatewayBrivelCloudTermsCoordinator> m_coordinator;
    std::function<void()> m_onAccepted;
    std::function<void()> m_onDeclined;
    bool m_hasScrolledToBottom = false;
};

#pragma once

#include <QColor>
#include <QObject>
#include <QString>

class DimseListenerViewModel;
class ListenerActivity;
struct DashboardServices;

// What the dashboard's "DIMSE Listener" card shows and does: the state word (receiving, running or
// stopped) in its colour, the AE title and port the listener answers on, and the button that starts
// or stops it. Owns a listener view model of its own and follows the shared listener activity.
// Lives on the GUI thread.
class ListenerCardViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isListening READ isListening NOTIFY changed)
    Q_PROPERTY(QString stateText READ stateText NOTIFY changed)
    Q_PROPERTY(QColor stateColor READ stateColor NOTIFY changed)
    Q_PROPERTY(QString aeTitle READ aeTitle NOTIFY changed)
    Q_PROPERTY(QString portText READ portText NOTIFY changed)
    Q_PROPERTY(QString actionTitle READ actionTitle NOTIFY changed)
    Q_PROPERTY(QColor actionFillFrom READ actionFillFrom NOTIFY changed)
    Q_PROPERTY(QColor actionFillTo READ actionFillTo NOTIFY changed)

public:
    inline static const QString title = QStringLiteral("DIMSE Listener");
    inline static const QString receivingText = QStringLiteral("RECEIVING");
    inline static const QString runningText = QStringLiteral("RUNNING");
    inline static const QString stoppedText = QStringLiteral("STOPPED");
    inline static const QString startTitle = QStringLiteral("Start");
    inline static const QString stopTitle = QStringLiteral("Stop");

    explicit ListenerCardViewModel(const DashboardServices& services, QObject* parent = nullptr);
    ~ListenerCardViewModel() override;

    // "RECEIVING" while an association delivers, else "RUNNING" while the listener runs, else "STOPPED".
    static QString stateText(bool isReceivingNow, bool isListening);
    // Without grouping separators, whatever the locale.
    static QString portText(qint64 port);

    bool isListening() const;
    QString stateText() const;
    // Green while the listener runs (receiving or not), red while it is stopped.
    QColor stateColor() const;
    QString aeTitle() const;
    QString portText() const;
    // "Stop" on red while the listener runs; "Start" on green while it is stopped.
    QString actionTitle() const;
    QColor actionFillFrom() const;   // top leading corner
    QColor actionFillTo() const;     // bottom trailing corner

    DimseListenerViewModel& listener() { return *m_listener; }

    // Asks for the opposite of what runs now: a start (or the setup wizard while setup is required), or a stop.
    Q_INVOKABLE void pressAction();

signals:
    void changed();

private:
    ListenerActivity& m_activity;
    DimseListenerViewModel* m_listener;   // a child of this object
};

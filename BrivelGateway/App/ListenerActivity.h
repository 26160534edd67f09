#pragma once

#include <QObject>
#include <QSet>
#include <QString>

#include <functional>

// Whether the listener runs and whether an association is receiving right now. Lives on the GUI
// thread.
class ListenerActivity : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isDimseListening READ isDimseListening NOTIFY changed)
    Q_PROPERTY(bool isReceivingNow READ isReceivingNow NOTIFY changed)

public:
    explicit ListenerActivity(QObject* parent = nullptr);

    // Whether the listener currently runs; set by the composition root, which owns the listener.
    void setListenerStateProvider(std::function<bool()> provider);

    bool isDimseListening() const { return m_isDimseListening; }
    bool isReceivingNow() const { return m_isReceivingNow; }

    void refreshListenerState();
    void associationStarted(const QString& associationId);
    void associationEnded(const QString& associationId);
    // The listener stopped: no association receives any more.
    void clearReceivingAssociations();

signals:
    void changed();

private:
    void setReceivingFromAssociations();

    std::function<bool()> m_listenerStateProvider;
    bool m_isDimseListening = false;
    bool m_isReceivingNow = false;
    QSet<QString> m_activeReceiveAssociations;
};

#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <mutex>

// Application-wide notifications by name. post() calls every observer of the name synchronously,
// on the posting thread, in the order they were added; observers that must touch the interface
// hop to the GUI thread themselves.
class NotificationCenter {
public:
    using Observer = std::function<void(const QVariantMap& userInfo)>;

    static NotificationCenter& shared();

    // The observer is dropped once context is destroyed; returns a token for removeObserver().
    int addObserver(const QString& name, QObject* context, Observer observer);
    void removeObserver(int token);
    void post(const QString& name, const QVariantMap& userInfo = {});

private:
    struct Entry {
        QString name;
        QPointer<QObject> context;
        Observer observer;
    };
    std::mutex m_mutex;
    std::map<int, Entry> m_entries;
    int m_lastToken = 0;
};

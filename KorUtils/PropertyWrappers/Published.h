#pragma once

#include "KorUtils/Log.h"
#include "KorUtils/PropertyWrappers/JsonCoding.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QString>

#include <functional>
#include <map>
#include <mutex>

// A value bound to one user-defaults key and stored there as JSON. It starts with the stored
// value (or the default) and writes every assignment back before the assignment returns.
// Reads and writes are safe from any thread; subscribers run on the assigning thread.
template <typename T>
class Published {
public:
    using Subscriber = std::function<void(const T&)>;

    Published(QString key, T defaultValue, UserDefaults& defaults = UserDefaults::standard())
        : m_key(std::move(key)), m_defaults(defaults), m_value(initialValue(defaultValue))
    {
        m_binding = m_defaults.bind(m_key);
        store(m_value);
    }
    Published(const Published&) = delete;
    Published& operator=(const Published&) = delete;

    T value() const
    {
        std::lock_guard lock(m_mutex);
        return m_value;
    }

    void set(T newValue)
    {
        std::map<int, Subscriber> subscribers;
        {
            std::lock_guard lock(m_mutex);
            m_value = newValue;
            store(m_value);
            subscribers = m_subscribers;
        }
        for (const auto& entry : subscribers)
            entry.second(newValue);
    }
    Published& operator=(T newValue)
    {
        set(std::move(newValue));
        return *this;
    }

    // Called with every later value; returns an id for unsubscribe().
    int subscribe(Subscriber subscriber)
    {
        std::lock_guard lock(m_mutex);
        m_subscribers.emplace(++m_lastSubscription, std::move(subscriber));
        return m_lastSubscription;
    }
    void unsubscribe(int subscription)
    {
        std::lock_guard lock(m_mutex);
        m_subscribers.erase(subscription);
    }

    const QString& key() const { return m_key; }

private:
    T initialValue(const T& defaultValue) const
    {
        const std::optional<QByteArray> stored = m_defaults.data(m_key);
        if (!stored)
            return defaultValue;   // nothing stored, or a value of another kind
        try {
            return JsonCoding::decode<T>(JsonCoding::fromFragment(*stored));
        } catch (const std::exception& error) {
            Log::error(error, LogSite(QStringLiteral("init(key:defaultValue:)"), QStringLiteral(__FILE__), __LINE__));
            return defaultValue;
        }
    }

    void store(const T& value) const
    {
        if (!m_defaults.isBound(m_key, m_binding))
            return;   // a newer value took this key over
        QByteArray bytes;
        try {
            bytes = JsonCoding::toFragment(JsonCoding::encode(value));
        } catch (const std::exception& error) {
            Log::error(error, LogSite(QStringLiteral("init(key:defaultValue:)"), QStringLiteral(__FILE__), __LINE__));
            return;
        }
        if (!m_defaults.set(m_key, bytes))
            Log::error(QStringLiteral("Could not write the user defaults file"),
                       LogSite(QStringLiteral("init(key:defaultValue:)"), QStringLiteral(__FILE__), __LINE__));
    }

    const QString m_key;
    UserDefaults& m_defaults;
    mutable std::mutex m_mutex;
    T m_value;
    quint64 m_binding = 0;
    std::map<int, Subscriber> m_subscribers;
    int m_lastSubscription = 0;
};

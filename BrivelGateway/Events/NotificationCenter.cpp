/*
 * Keeps named observers in a token-keyed map behind a mutex. addObserver() hands out rising tokens
 * and removeObserver() erases by token. post() copies the matching observers under the lock,
 * dropping entries whose context is destroyed, then calls the copies in token order.
 */
#include "BrivelGateway/Events/NotificationCenter.h"

#include "BrivelGateway/ApplicationMember.h"

#include <vector>

NotificationCenter& NotificationCenter::shared()
{
    return ApplicationMember<NotificationCenter>::get("NotificationCenter");
}

int NotificationCenter::addObserver(const QString& name, QObject* context, Observer observer)
{
    std::lock_guard lock(m_mutex);
    // Tokens start at 1 and only rise, so the map's order is the order of adding.
    m_entries.emplace(++m_lastToken, Entry{name, context, std::move(observer)});
    return m_lastToken;
}

void NotificationCenter::removeObserver(int token)
{
    std::lock_guard lock(m_mutex);
    m_entries.erase(token);
}

void NotificationCenter::post(const QString& name, const QVariantMap& userInfo)
{
    std::vector<Observer> observers;
    {
        std::lock_guard lock(m_mutex);
        for (auto entry = m_entries.begin(); entry != m_entries.end();) {
            // The QPointer reads null once its object is destroyed, so dead entries go only when a
            // post() passes over them.
            if (!entry->second.context) {
                entry = m_entries.erase(entry);
                continue;
            }
            if (entry->second.name == name)
                observers.push_back(entry->second.observer);
            ++entry;
        }
    }
    // Called outside the lock, so an observer may post or add observers itself.
    for (const Observer& observer : observers)
        observer(userInfo);
}

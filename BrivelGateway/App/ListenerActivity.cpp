/*
 * Tracks whether the listener runs, as reported by a provider, and which associations are
 * receiving, as a set of keys. After any update through these methods, receiving is true exactly
 * while that set is non-empty, and each update emits changed.
 */
#include "BrivelGateway/App/ListenerActivity.h"

namespace {

const QString defaultAssociationKey = QStringLiteral("__default_assoc__");

// A blank or whitespace-only id maps to one shared key, so "" and " " start and end the same
// entry.
QString associationKey(const QString& associationId)
{
    const QString trimmed = associationId.trimmed();
    return trimmed.isEmpty() ? defaultAssociationKey : trimmed;
}

} // namespace

ListenerActivity::ListenerActivity(QObject* parent) : QObject(parent) {}

void ListenerActivity::setListenerStateProvider(std::function<bool()> provider)
{
    m_listenerStateProvider = std::move(provider);
    refreshListenerState();
}

void ListenerActivity::refreshListenerState()
{
    // Without a provider, the listener counts as stopped.
    m_isDimseListening = m_listenerStateProvider && m_listenerStateProvider();
    if (!m_isDimseListening) {
        // A stopped listener can have no receiving associations, so the set and the flag are reset
        // together.
        m_activeReceiveAssociations.clear();
        m_isReceivingNow = false;
    }
    emit changed();
}

void ListenerActivity::associationStarted(const QString& associationId)
{
    // Inserting a key that is already present leaves one entry, so a single end ends it however
    // many starts came before.
    m_activeReceiveAssociations.insert(associationKey(associationId));
    setReceivingFromAssociations();
}

void ListenerActivity::associationEnded(const QString& associationId)
{
    if (!m_activeReceiveAssociations.remove(associationKey(associationId)))
        return;   // never started: nothing changes
    setReceivingFromAssociations();
}

void ListenerActivity::clearReceivingAssociations()
{
    m_activeReceiveAssociations.clear();
    setReceivingFromAssociations();
}

void ListenerActivity::setReceivingFromAssociations()
{
    m_isReceivingNow = !m_activeReceiveAssociations.isEmpty();
    emit changed();
}

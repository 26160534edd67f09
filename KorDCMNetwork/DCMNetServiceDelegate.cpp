/*
 * Publishes at most one DCMNetService through Avahi, using a threaded poll whose own thread runs
 * every callback. setPublisher stores the wanted service under the poll's lock and calls apply,
 * which makes a client when there is none; the client and entry-group callbacks then drive
 * registration, renaming and recovery. The outcome goes into a separately locked state and name
 * for readers on any thread, and stateChanged is emitted on each change. Warnings are logged once
 * until the service is established, withdrawn or replaced.
 */
#include "KorDCMNetwork/DCMNetServiceDelegate.h"

#include "KorUtils/Log.h"

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include <mutex>

namespace {

// How long to wait before asking for a client again when the system bus itself is unreachable.
constexpr unsigned retrySeconds = 5;
// Alternative names tried for one announcement before giving up.
constexpr int maxRenames = 20;

// The text Avahi gives for one of its error codes, read as UTF-8.
QString avahiText(int error)
{
    return QString::fromUtf8(avahi_strerror(error));
}

} // namespace

// Everything Avahi is touched under the threaded poll's lock: from callbacks (which run with it
// held) or from other threads after avahi_threaded_poll_lock().
struct DCMNetServiceDelegate::Impl {
    // Impl only keeps the owner to emit its signals; the owner holds Impl in a unique_ptr, so the
    // owner is there for as long as Impl is.
    explicit Impl(DCMNetServiceDelegate& owner) : owner(owner) {}

    DCMNetServiceDelegate& owner;
    // Null when the loop could not be made or started; every public method except state() and
    // publishedName() then returns at once.
    AvahiThreadedPoll* poll = nullptr;
    // Set by clientChanged as well, which can run before avahi_client_new has returned.
    AvahiClient* client = nullptr;
    // Made on demand by registerService; freed together with the client, so it is cleared whenever
    // the client is.
    AvahiEntryGroup* group = nullptr;
    // The pending timeout for the next createClient after the bus could not be reached; there is
    // at most one.
    AvahiTimeout* retry = nullptr;
    // What setPublisher asked for; none means withdraw.
    std::optional<DCMNetService> wanted;
    // Starts as wanted->name and is replaced by Avahi's alternative after each name collision.
    QString nameInUse;
    // Alternatives taken since the last setPublisher, counted by local and network collisions
    // together.
    int renames = 0;

    // For readers on other threads; never held while calling into Avahi.
    mutable std::mutex stateMutex;
    State state = State::withdrawn;
    QString publishedName;
    bool warned = false;   // a warning was given since the service was last announced

    void apply();
    void createClient();
    void registerService();
    void withdraw();
    void setState(State next);
    void problem(State next, const QString& message);

    static void clientChanged(AvahiClient* changed, AvahiClientState clientState, void* userdata);
    static void groupChanged(AvahiEntryGroup* changed, AvahiEntryGroupState groupState, void* userdata);
    static void retryNow(AvahiTimeout* timeout, void* userdata);
};

// warned is cleared on established so a later problem is reported again. publishedName is updated
// even when the state does not change, so a rename while established is seen at once.
void DCMNetServiceDelegate::Impl::setState(State next)
{
    {
        const std::lock_guard lock(stateMutex);
        if (next == State::established)
            warned = false;
        publishedName = next == State::established ? nameInUse : QString();
        if (state == next)
            return;
        state = next;
    }
    // Emitted after the mutex is released, so a directly connected slot that calls state() does
    // not block on a lock its own thread already holds.
    emit owner.stateChanged(next);
}

// The state always changes, but the message goes out only once: while the daemon stays away, each
// failing retry of createClient stays silent.
void DCMNetServiceDelegate::Impl::problem(State next, const QString& message)
{
    setState(next);
    bool firstTime = false;
    {
        const std::lock_guard lock(stateMutex);
        firstTime = !warned;
        warned = true;
    }
    if (firstTime) {
        Log::error(message);
        emit owner.warning(message);
    }
}

// The group is reset first so the old service leaves the network before a changed one is added.
void DCMNetServiceDelegate::Impl::apply()
{
    if (!wanted) {
        withdraw();
        return;
    }
    if (group)
        avahi_entry_group_reset(group);
    if (!client) {
        createClient();
        // Registration follows later from clientChanged once the new client reports
        // AVAHI_CLIENT_S_RUNNING.
        return;
    }
    // A client that exists but is not running yet registers from its RUNNING callback.
    if (avahi_client_get_state(client) == AVAHI_CLIENT_S_RUNNING)
        registerService();
}

void DCMNetServiceDelegate::Impl::withdraw()
{
    // The pending retry is freed first, so retryNow cannot bring a client back after the
    // withdrawal.
    if (retry) {
        avahi_threaded_poll_get(poll)->timeout_free(retry);
        retry = nullptr;
    }
    if (client)
        avahi_client_free(client);   // frees its entry group too, which withdraws the service
    client = nullptr;
    group = nullptr;
    {
        const std::lock_guard lock(stateMutex);
        warned = false;
    }
    setState(State::withdrawn);
}

void DCMNetServiceDelegate::Impl::createClient()
{
    int error = 0;
    // Without failing when the daemon is not running: the client then waits for it to appear.
    AvahiClient* created = avahi_client_new(avahi_threaded_poll_get(poll), AVAHI_CLIENT_NO_FAIL, clientChanged, this, &error);
    if (created) {
        client = created;
        return;
    }
    client = nullptr;
    group = nullptr;
    // problem is called before the timeout is scheduled, so the warning names the reason of this
    // attempt.
    problem(State::waitingForDaemon,
            QStringLiteral("The local network announcement cannot reach the system bus: %1").arg(avahiText(error)));
    const AvahiPoll* api = avahi_threaded_poll_get(poll);
    timeval due{};
    // avahi_elapse_time takes milliseconds: 5 × 1000 gives a time 5000 ms from now.
    avahi_elapse_time(&due, retrySeconds * 1000, 0);
    // A timeout already pending is moved rather than doubled.
    if (retry)
        api->timeout_update(retry, &due);
    else
        retry = api->timeout_new(api, &due, retryNow, this);
}

// Adds wanted under nameInUse to the client's entry group and commits it. A name the daemon
// already has leads to Avahi's alternative name, tried again while renames is at most maxRenames.
void DCMNetServiceDelegate::Impl::registerService()
{
    if (!wanted || !client)
        return;
    // An existing group is reset and reused; a new one reports through groupChanged.
    if (!group) {
        group = avahi_entry_group_new(client, groupChanged, this);
        if (!group) {
            problem(State::failed, QStringLiteral("The local network announcement cannot be prepared: %1")
                                       .arg(avahiText(avahi_client_errno(client))));
            return;
        }
    } else {
        avahi_entry_group_reset(group);
    }
    if (wanted->port < 1 || wanted->port > 65535) {
        problem(State::failed, QStringLiteral("The local network announcement has no valid port (%1).").arg(wanted->port));
        return;
    }

    AvahiStringList* txt = nullptr;
    // Keys are added in the QMap's order, each value as raw bytes that may hold any byte.
    for (auto entry = wanted->txtRecord.cbegin(); entry != wanted->txtRecord.cend(); ++entry) {
        txt = avahi_string_list_add_pair_arbitrary(txt, entry.key().toUtf8().constData(),
                                                   reinterpret_cast<const uint8_t*>(entry.value().constData()),
                                                   static_cast<size_t>(entry.value().size()));
    }
    QString type = wanted->type;
    // For example, "_dicom._tcp." becomes "_dicom._tcp".
    if (type.endsWith(QLatin1Char('.')))
        type.chop(1);
    const QByteArray typeBytes = type.toUtf8();
    // An empty domain is passed as null, which lets Avahi use its default domain.
    const QByteArray domainBytes = wanted->domain.toUtf8();
    int result = AVAHI_ERR_COLLISION;
    // With maxRenames 20, at most 21 names are tried. If the last one still collides, result keeps
    // the collision error and the announcement is reported as refused.
    while (result == AVAHI_ERR_COLLISION && renames <= maxRenames) {
        result = avahi_entry_group_add_service_strlst(
            group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, AvahiPublishFlags(0), nameInUse.toUtf8().constData(),
            typeBytes.constData(), domainBytes.isEmpty() ? nullptr : domainBytes.constData(), nullptr,
            static_cast<uint16_t>(wanted->port), txt);
        if (result == AVAHI_ERR_COLLISION) {
            // The daemon already has this name for another service: take the next free one.
            char* alternative = avahi_alternative_service_name(nameInUse.toUtf8().constData());
            nameInUse = QString::fromUtf8(alternative);
            avahi_free(alternative);
            ++renames;
        }
    }
    // Freed once the attempts are over, whatever their result.
    avahi_string_list_free(txt);
    if (result >= 0)
        result = avahi_entry_group_commit(group);
    if (result < 0) {
        problem(State::failed, QStringLiteral("The local network announcement was refused: %1").arg(avahiText(result)));
        return;
    }
    // The state stays registering until groupChanged reports AVAHI_ENTRY_GROUP_ESTABLISHED.
    setState(State::registering);
}

// Runs on the poll's thread with its lock held, so it may touch every Avahi member directly.
void DCMNetServiceDelegate::Impl::clientChanged(AvahiClient* changed, AvahiClientState clientState, void* userdata)
{
    Impl& impl = *static_cast<Impl*>(userdata);
    // Called during avahi_client_new too, before it has returned the client.
    impl.client = changed;
    switch (clientState) {
    case AVAHI_CLIENT_S_RUNNING:
        impl.registerService();
        break;
    case AVAHI_CLIENT_S_COLLISION:
    case AVAHI_CLIENT_S_REGISTERING:
        // The daemon's host name is being (re)established; announce again once it runs.
        if (impl.group)
            avahi_entry_group_reset(impl.group);
        impl.setState(State::registering);
        break;
    // Seen with AVAHI_CLIENT_NO_FAIL while no daemon runs; the client keeps waiting and needs no
    // retry.
    case AVAHI_CLIENT_CONNECTING:
        impl.problem(State::waitingForDaemon, QStringLiteral("The Avahi daemon is not running; the listener is not announced on the local network."));
        break;
    case AVAHI_CLIENT_FAILURE: {
        // Usually the daemon went away: a new client waits for it to come back.
        const int error = avahi_client_errno(changed);
        // The client's group goes with it, so both pointers are cleared before a new client is
        // made.
        avahi_client_free(changed);
        impl.client = nullptr;
        impl.group = nullptr;
        impl.problem(State::waitingForDaemon,
                     QStringLiteral("The connection to the Avahi daemon failed: %1").arg(avahiText(error)));
        // Only while a service is still wanted; after a withdrawal the failure ends here.
        if (impl.wanted)
            impl.createClient();
        break;
    }
    }
}

// Reports how the committed group fares on the network. A collision there takes the next
// alternative name and registers again, sharing the renames count with registerService.
void DCMNetServiceDelegate::Impl::groupChanged(AvahiEntryGroup* changed, AvahiEntryGroupState groupState, void* userdata)
{
    Impl& impl = *static_cast<Impl*>(userdata);
    impl.group = changed;
    switch (groupState) {
    case AVAHI_ENTRY_GROUP_ESTABLISHED:
        impl.setState(State::established);
        break;
    case AVAHI_ENTRY_GROUP_COLLISION: {
        // Another host announces this name: take the next one and announce again.
        char* alternative = avahi_alternative_service_name(impl.nameInUse.toUtf8().constData());
        impl.nameInUse = QString::fromUtf8(alternative);
        avahi_free(alternative);
        // For example, with renames at 20 the increment gives 21 > 20, and the announcement fails
        // instead of registering again.
        if (++impl.renames > maxRenames) {
            impl.problem(State::failed, QStringLiteral("No free name was found to announce the listener under."));
            break;
        }
        impl.registerService();
        break;
    }
    case AVAHI_ENTRY_GROUP_FAILURE:
        impl.problem(State::failed, QStringLiteral("The local network announcement failed: %1")
                                        .arg(avahiText(avahi_client_errno(avahi_entry_group_get_client(changed)))));
        break;
    // Intermediate states; the state already says registering.
    case AVAHI_ENTRY_GROUP_UNCOMMITED:
    case AVAHI_ENTRY_GROUP_REGISTERING:
        break;
    }
}

// The fired timeout is freed and cleared first, so a createClient that fails again schedules a
// fresh one.
void DCMNetServiceDelegate::Impl::retryNow(AvahiTimeout* timeout, void* userdata)
{
    Impl& impl = *static_cast<Impl*>(userdata);
    avahi_threaded_poll_get(impl.poll)->timeout_free(timeout);
    impl.retry = nullptr;
    // Nothing happens if the service was withdrawn or a client appeared meanwhile.
    if (impl.wanted && !impl.client)
        impl.createClient();
}

DCMNetServiceDelegate::DCMNetServiceDelegate(QObject* parent) : QObject(parent), m_impl(std::make_unique<Impl>(*this))
{
    // The loop starts on its own thread here; any failure leaves poll null, and the delegate then
    // does nothing.
    m_impl->poll = avahi_threaded_poll_new();
    if (m_impl->poll && avahi_threaded_poll_start(m_impl->poll) < 0) {
        avahi_threaded_poll_free(m_impl->poll);
        m_impl->poll = nullptr;
    }
    if (!m_impl->poll)
        Log::error(QStringLiteral("Avahi's event loop cannot start; the listener is not announced on the local network."));
}

DCMNetServiceDelegate::~DCMNetServiceDelegate()
{
    if (!m_impl->poll)
        return;
    // Stopped before anything is freed, so no callback runs during teardown and no lock is needed.
    avahi_threaded_poll_stop(m_impl->poll);
    // The loop no longer runs: the service is withdrawn with its client.
    if (m_impl->retry)
        avahi_threaded_poll_get(m_impl->poll)->timeout_free(m_impl->retry);
    if (m_impl->client)
        avahi_client_free(m_impl->client);
    avahi_threaded_poll_free(m_impl->poll);
}

DCMNetServiceDelegate* DCMNetServiceDelegate::sharedNetServiceDelegate()
{
    // Made on first use and kept for the process; callers get null when Avahi's loop could not
    // start.
    static DCMNetServiceDelegate shared;
    return shared.m_impl->poll ? &shared : nullptr;
}

// Under the poll's lock, because the callbacks change the same members on the loop's thread.
void DCMNetServiceDelegate::setPublisher(std::optional<DCMNetService> service)
{
    Impl& impl = *m_impl;
    if (!impl.poll)
        return;
    avahi_threaded_poll_lock(impl.poll);
    impl.wanted = std::move(service);
    // A new service starts from its own name, with no renames and no earlier warning; none
    // withdraws the current one.
    impl.nameInUse = impl.wanted ? impl.wanted->name : QString();
    impl.renames = 0;
    {
        const std::lock_guard lock(impl.stateMutex);
        impl.warned = false;
    }
    impl.apply();
    avahi_threaded_poll_unlock(impl.poll);
}

std::optional<DCMNetService> DCMNetServiceDelegate::publisher() const
{
    Impl& impl = *m_impl;
    if (!impl.poll)
        return std::nullopt;
    avahi_threaded_poll_lock(impl.poll);
    // A copy taken under the poll's lock, since callbacks may run at the same moment.
    std::optional<DCMNetService> service = impl.wanted;
    avahi_threaded_poll_unlock(impl.poll);
    return service;
}

// Reads under stateMutex only, never the poll's lock, so a slot on any thread gets an answer
// without waiting on Avahi.
DCMNetServiceDelegate::State DCMNetServiceDelegate::state() const
{
    const std::lock_guard lock(m_impl->stateMutex);
    return m_impl->state;
}

QString DCMNetServiceDelegate::publishedName() const
{
    const std::lock_guard lock(m_impl->stateMutex);
    return m_impl->publishedName;
}

/*
 * Keeps typed values in an in-memory map, filled once from the JSON file by the constructor and
 * written back whole by set() and remove(). Each value sits in a one-key object naming its kind,
 * so decoding brings back the same variant alternative, and entries with a malformed wrapper are
 * dropped at load. m_mutex guards the map and bindings for quick reads, while m_fileMutex lets one
 * file write run at a time and is always taken first. save() works on a copy of the map taken
 * under m_mutex, so readers never wait for the disk. Bindings let only the newest binder of a key
 * keep writing it.
 */
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include "KorUtils/Files/PrivateFolder.h"
#include "KorUtils/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <cstdio>
#include <unistd.h>
#include <QStandardPaths>

namespace {

// Each value is stored as {"<kind>": value} so that, say, the text "2" and the integer 2 stay apart.
const QString dataKind = QStringLiteral("data");
const QString stringKind = QStringLiteral("string");
const QString integerKind = QStringLiteral("integer");
const QString realKind = QStringLiteral("real");
const QString boolKind = QStringLiteral("bool");

// The held alternative picks the kind key; the final else can only be bool, the one alternative
// left after the four tests.
QJsonObject encodeValue(const UserDefaults::Value& value)
{
    return std::visit(
        [](const auto& held) -> QJsonObject {
            using Held = std::decay_t<decltype(held)>;
            if constexpr (std::is_same_v<Held, QByteArray>)
                return {{dataKind, QString::fromLatin1(held.toBase64())}};
            else if constexpr (std::is_same_v<Held, QString>)
                return {{stringKind, held}};
            else if constexpr (std::is_same_v<Held, qint64>)
                return {{integerKind, QString::number(held)}};   // text keeps all 64 bits
            else if constexpr (std::is_same_v<Held, double>)
                return {{realKind, held}};
            else
                return {{boolKind, held}};
        },
        value);
}

// Anything that is not an object becomes an empty object and fails the size check. A known kind
// with the wrong JSON type also gives none: {"integer": 5} is rejected because integers are stored
// as text.
std::optional<UserDefaults::Value> decodeValue(const QJsonValue& json)
{
    const QJsonObject object = json.toObject();
    if (object.size() != 1)
        return std::nullopt;
    const QString kind = object.begin().key();
    const QJsonValue held = object.begin().value();
    if (kind == dataKind && held.isString())
        return QByteArray::fromBase64(held.toString().toLatin1());
    if (kind == stringKind && held.isString())
        return held.toString();
    if (kind == integerKind && held.isString()) {
        bool ok = false;
        // Text past the 64-bit range leaves ok false, so the entry falls through to none.
        const qint64 integer = held.toString().toLongLong(&ok);
        if (ok)
            return integer;
    }
    if (kind == realKind && held.isDouble())
        return held.toDouble();
    if (kind == boolKind && held.isBool())
        return held.toBool();
    return std::nullopt;
}

} // namespace

UserDefaults::UserDefaults(QString filePath) : m_filePath(std::move(filePath))
{
    // A missing or unopenable file leaves the store empty without a log entry.
    load();
}

UserDefaults& UserDefaults::standard()
{
    // A function-local static, built on the first call; C++ makes that first construction run once
    // even with several threads.
    static UserDefaults store(standardPath());
    return store;
}

QString UserDefaults::standardPath()
{
    QString folder = QCoreApplication::applicationName();
    // Without an application name every program shares one fixed folder name.
    if (folder.isEmpty())
        folder = QStringLiteral("BrivelGateway");
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QLatin1Char('/') + folder
        + QStringLiteral("/user-defaults.json");
}

std::optional<UserDefaults::Value> UserDefaults::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_values.constFind(key);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

std::optional<QByteArray> UserDefaults::data(const QString& key) const
{
    const std::optional<Value> stored = value(key);
    // A key holding another kind gives none, like an absent key: data("n") on a stored integer 5
    // is none.
    if (!stored || !std::holds_alternative<QByteArray>(*stored))
        return std::nullopt;
    return std::get<QByteArray>(*stored);
}

std::optional<QString> UserDefaults::string(const QString& key) const
{
    const std::optional<Value> stored = value(key);
    if (!stored || !std::holds_alternative<QString>(*stored))
        return std::nullopt;
    return std::get<QString>(*stored);
}

std::optional<qint64> UserDefaults::integer(const QString& key) const
{
    const std::optional<Value> stored = value(key);
    if (!stored || !std::holds_alternative<qint64>(*stored))
        return std::nullopt;
    return std::get<qint64>(*stored);
}

bool UserDefaults::set(const QString& key, Value value, Write write)
{
    // Only the map changes; the value reaches the file with the next durable or atomic set() or
    // remove(), each of which saves the whole map.
    if (write == Write::later) {
        std::lock_guard lock(m_mutex);   // never waits for a file being written
        m_values.insert(key, std::move(value));
        return true;
    }
    // One file write at a time, each with every value stored before it; readers wait only for the map,
    // never for the disk.
    std::lock_guard writing(m_fileMutex);
    QHash<QString, Value> values;
    {
        std::lock_guard lock(m_mutex);
        m_values.insert(key, std::move(value));
        // The copy lets save() run after m_mutex is released, so readers of other keys are not
        // held up by the write.
        values = m_values;
    }
    return save(values, write);
}

bool UserDefaults::remove(const QString& key)
{
    std::lock_guard writing(m_fileMutex);
    QHash<QString, Value> values;
    {
        std::lock_guard lock(m_mutex);
        // Removing an absent key writes nothing and reports success.
        if (!m_values.remove(key))
            return true;
        values = m_values;
    }
    return save(values, Write::durable);
}

quint64 UserDefaults::bind(const QString& key)
{
    std::lock_guard lock(m_mutex);
    // Overwrites any earlier binding for the key. The counter is raised before use, so no binding
    // is 0, and isBound() on a never-bound key (where value() gives 0) is always false.
    m_bindings.insert(key, ++m_lastBinding);
    return m_lastBinding;
}

bool UserDefaults::isBound(const QString& key, quint64 binding) const
{
    std::lock_guard lock(m_mutex);
    return m_bindings.value(key) == binding;
}

void UserDefaults::load()
{
    QFile file(m_filePath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // A malformed file is only logged: the store starts empty, and the next save replaces the file
    // with only what is in memory.
    if (!document.isObject()) {
        Log::error(QStringLiteral("Unreadable user defaults, starting empty: ") + error.errorString());
        return;
    }
    const QJsonObject stored = document.object();
    for (auto entry = stored.begin(); entry != stored.end(); ++entry) {
        // Entries that decodeValue rejects are skipped without a log entry.
        if (std::optional<Value> decoded = decodeValue(entry.value()))
            m_values.insert(entry.key(), std::move(*decoded));
    }
}

bool UserDefaults::ensurePrivateFolder() const
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    try {
        // Some file systems (FAT, network mounts) keep no modes: the values are still worth keeping there.
        if (!PrivateFolder::ensure(folder) && !m_warnedAboutFolder) {
            m_warnedAboutFolder = true;
            Log::d(QStringLiteral("Warning: the settings folder cannot be made private: ") + folder);
        }
        return true;
    } catch (const PrivateFolderError& error) {
        Log::d(QStringLiteral("The settings folder cannot be made: ") + Log::text(error));
        // Only a folder that cannot be made fails the save, so set() returns false and the value
        // stays in memory only.
        return false;
    }
}

bool UserDefaults::save(const QHash<QString, Value>& values, Write write) const
{
    QJsonObject stored;
    for (auto entry = values.constBegin(); entry != values.constEnd(); ++entry)
        stored.insert(entry.key(), encodeValue(entry.value()));

    if (!ensurePrivateFolder())
        return false;
    // Written beside the old file and renamed over it, so a crash leaves the old or the new file whole.
    const QByteArray bytes = QJsonDocument(stored).toJson(QJsonDocument::Indented);
    // The XXXXXX is replaced with a unique suffix in the same folder, so the rename stays within
    // one file system.
    QTemporaryFile file(m_filePath + QStringLiteral(".XXXXXX"));
    if (!file.open() || file.write(bytes) != bytes.size() || !file.flush())
        return false;
    // Only durable writes wait for the data to reach the disk; atomic writes skip this step.
    if (write == Write::durable && ::fdatasync(file.handle()) != 0)
        return false;
    if (::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(m_filePath).constData()) != 0)
        return false;
    // Turned off only after a successful rename; on every earlier return the temporary file is
    // deleted when file leaves scope.
    file.setAutoRemove(false);
    return true;
}

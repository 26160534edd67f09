#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <mutex>
#include <optional>
#include <variant>

// A typed key/value store kept in one JSON file. It keeps the kind of each value (data, text,
// integer, number, boolean) apart, and every write reaches the disk before it returns. The file (0600)
// and its folder (0700) are the user's alone: the folder is the store's own.
class UserDefaults {
public:
    using Value = std::variant<QByteArray, QString, qint64, double, bool>;

    explicit UserDefaults(QString filePath);

    // The process's store: "user-defaults.json" in the application's folder of the user's config home.
    static UserDefaults& standard();
    static QString standardPath();

    std::optional<Value> value(const QString& key) const;
    std::optional<QByteArray> data(const QString& key) const;
    std::optional<QString> string(const QString& key) const;
    std::optional<qint64> integer(const QString& key) const;

    // durable: on the disk when set() returns. atomic: the file is replaced whole, but the system may
    // write it out later; for values that can be rebuilt, such as counters checked against the disk.
    // later: kept in memory only, and written with the next value that is written; for a value that
    // changes many times a second, where each write replacing the file costs more than the change.
    enum class Write { durable, atomic, later };

    // Stores and writes the file (see Write); false when it could not be written (the value is kept in memory).
    [[nodiscard]] bool set(const QString& key, Value value, Write write = Write::durable);
    [[nodiscard]] bool remove(const QString& key);

    // One binding per key: a newer binding makes the earlier one stop writing.
    quint64 bind(const QString& key);
    bool isBound(const QString& key, quint64 binding) const;

    const QString& filePath() const { return m_filePath; }

private:
    void load();
    bool save(const QHash<QString, Value>& values, Write write) const;   // with m_fileMutex held
    // The file's folder, 0700 where the file system keeps modes; false when there is no folder.
    bool ensurePrivateFolder() const;   // with m_fileMutex held

    QString m_filePath;
    std::mutex m_fileMutex;   // held while the file is written; before m_mutex when both are
    mutable std::mutex m_mutex;   // guards the values and bindings
    QHash<QString, Value> m_values;
    QHash<QString, quint64> m_bindings;
    quint64 m_lastBinding = 0;
    mutable bool m_warnedAboutFolder = false;
};

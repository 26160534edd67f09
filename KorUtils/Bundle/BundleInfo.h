#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <optional>

// The running application's bundle information: identity, versions and deployment
// settings, read from the JSON file installed with the application.
class BundleInfo {
public:
    BundleInfo() = default;   // a bundle without identifier or values
    explicit BundleInfo(QJsonObject dictionary) : m_dictionary(std::move(dictionary)) {}

    // A file that is missing or not a JSON object gives an empty bundle.
    static BundleInfo fromFile(const QString& path);
    // "Info.json" beside the executable, else "../share/<executable name>/Info.json".
    static QString defaultPath();

    // The process's bundle: the one given to setMain(), else the file at defaultPath(), read once.
    static BundleInfo main();
    static void setMain(BundleInfo info);

    std::optional<QString> identifier() const { return string(QStringLiteral("CFBundleIdentifier")); }
    QJsonValue value(const QString& key) const { return m_dictionary.value(key); }
    // The value under key when it is a text.
    std::optional<QString> string(const QString& key) const;
    const QJsonObject& dictionary() const { return m_dictionary; }

private:
    QJsonObject m_dictionary;
};

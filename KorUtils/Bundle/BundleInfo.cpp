/*
 * Loads a JSON object from a file into a bundle, and keeps one process-wide main bundle behind a
 * mutex: it is read from the default path the first time main() is called, unless setMain() has
 * already set it.
 */
#include "KorUtils/Bundle/BundleInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <mutex>

namespace {

std::mutex mainMutex;
std::optional<BundleInfo> mainBundle;

QString executablePath()
{
    // On Linux, /proc/self/exe links to the running executable; canonicalFilePath resolves that
    // link and gives empty text when it cannot.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace

BundleInfo BundleInfo::fromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return BundleInfo();
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    return BundleInfo(document.isObject() ? document.object() : QJsonObject());
}

QString BundleInfo::defaultPath()
{
    const QFileInfo executable(executablePath());
    const QDir folder = executable.absoluteDir();
    const QString beside = folder.filePath(QStringLiteral("Info.json"));
    if (QFileInfo::exists(beside))
        return beside;
    return QDir::cleanPath(folder.filePath(QStringLiteral("../share/") + executable.fileName() + QStringLiteral("/Info.json")));
}

BundleInfo BundleInfo::main()
{
    std::lock_guard lock(mainMutex);
    if (!mainBundle)
        mainBundle = fromFile(defaultPath());
    // A copy is returned, so a later setMain() does not change a bundle already handed out.
    return *mainBundle;
}

void BundleInfo::setMain(BundleInfo info)
{
    std::lock_guard lock(mainMutex);
    mainBundle = std::move(info);
}

std::optional<QString> BundleInfo::string(const QString& key) const
{
    const QJsonValue found = m_dictionary.value(key);
    if (!found.isString())
        return std::nullopt;
    return found.toString();
}

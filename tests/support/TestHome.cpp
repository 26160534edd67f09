/*
 * Gives one test its own HOME and XDG folders inside a temporary folder. The constructor works
 * through the folders table: it saves each variable's earlier value or its absence, creates the
 * folder owner-only and points the variable at it. The destructor puts every variable back as it
 * was, unsetting those that were unset, and then removes the whole tree by its encoded name.
 * writeFile and writeSparseFile place files under the home and abort the process when they cannot.
 */
#include "tests/support/TestHome.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

namespace {

// An empty relative path stands for the temporary folder itself, which becomes HOME.
const QList<QPair<QByteArray, QString>> folders{
    {"HOME", QString()},
    {"XDG_CONFIG_HOME", QStringLiteral(".config")},
    {"XDG_DATA_HOME", QStringLiteral(".local/share")},
    {"XDG_CACHE_HOME", QStringLiteral(".cache")},
    {"XDG_STATE_HOME", QStringLiteral(".local/state")},
    {"XDG_RUNTIME_DIR", QStringLiteral("runtime")},
};

} // namespace

TestHome::TestHome()
{
    for (const auto& [variable, relative] : folders) {
        // nullopt records an unset variable, distinct from one set to an empty value.
        m_saved.insert(variable, qEnvironmentVariableIsSet(variable.constData())
                                     ? std::optional<QByteArray>(qgetenv(variable.constData()))
                                     : std::nullopt);
        const QString folder = relative.isEmpty() ? path() : filePath(relative);
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv(variable.constData(), folder.toUtf8());
    }
}

TestHome::~TestHome()
{
    for (auto saved = m_saved.constBegin(); saved != m_saved.constEnd(); ++saved) {
        if (saved.value())
            qputenv(saved.key().constData(), *saved.value());
        else
            qunsetenv(saved.key().constData());
    }
    // By the names' bytes: the temporary folder's own removal goes by text and leaves behind a name that
    // is no UTF-8, and with it the folder.
    std::error_code ignored;
    // Errors are dropped, so a tree that cannot be removed is left behind without failing the
    // test.
    std::filesystem::remove_all(QFile::encodeName(path()).toStdString(), ignored);
}

QString TestHome::writeFile(const QString& name, const QByteArray& bytes) const
{
    const QString path = filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("TestHome: cannot write %s", qPrintable(path));
    return path;
}

QString TestHome::writeSparseFile(const QString& name, qint64 size) const
{
    const QString path = filePath(name);
    QFile file(path);
    // resize() extends the empty file with zero bytes without writing them, e.g. a size of 4 GiB
    // costs almost no disk.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        qFatal("TestHome: cannot write %s", qPrintable(path));
    return path;
}

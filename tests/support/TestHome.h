#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QTemporaryDir>

#include <optional>

// A private HOME with its own XDG folders for one test; the earlier environment comes back after it.
class TestHome {
public:
    TestHome();
    ~TestHome();
    TestHome(const TestHome&) = delete;
    TestHome& operator=(const TestHome&) = delete;

    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    QString configHome() const { return filePath(QStringLiteral(".config")); }
    // Writes a file under the home and returns its path; a file that cannot be written fails the test process.
    QString writeFile(const QString& name, const QByteArray& bytes) const;
    // A file of `size` zero bytes that takes next to no room on disk: a large upload for nothing.
    QString writeSparseFile(const QString& name, qint64 size) const;

private:
    QTemporaryDir m_dir;
    QMap<QByteArray, std::optional<QByteArray>> m_saved;
};

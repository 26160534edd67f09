// The gateway's folders depend one way: the engine on nothing above it, the shared window pieces
// on the engine, each window on the shared pieces (never on another window), and the shell that
// puts the application together on all of them. A file's include lines are what it depends on.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Lower layers first; a folder may include its own files and those of a lower layer only.
enum class Layer { engine, windowKit, applicationState, terms, window, shell };

const QHash<QString, Layer>& folderLayers()
{
    static const QHash<QString, Layer> layers = {
        {QStringLiteral("."), Layer::engine},   // the headers at the gateway's root
        {QStringLiteral("Events"), Layer::engine},
        {QStringLiteral("Settings"), Layer::engine},
        {QStringLiteral("Log"), Layer::engine},
        {QStringLiteral("Receive"), Layer::engine},
        {QStringLiteral("Import"), Layer::engine},
        {QStringLiteral("LocalStore"), Layer::engine},
        {QStringLiteral("Upload"), Layer::engine},
        {QStringLiteral("Retention"), Layer::engine},
        {QStringLiteral("Resources"), Layer::engine},
        {QStringLiteral("WindowKit"), Layer::windowKit},
        {QStringLiteral("App"), Layer::applicationState},
        {QStringLiteral("Terms"), Layer::terms},
        {QStringLiteral("Dashboard"), Layer::window},
        {QStringLiteral("Browsers"), Layer::window},
        {QStringLiteral("SetupWizard"), Layer::window},
        {QStringLiteral("Preferences"), Layer::window},
        {QStringLiteral("Tray"), Layer::window},
        {QStringLiteral("Updates"), Layer::window},
        {QStringLiteral("Shell"), Layer::shell},
    };
    return layers;
}

bool mayInclude(const QString& from, const QString& to)
{
    const Layer fromLayer = folderLayers().value(from);
    const Layer toLayer = folderLayers().value(to);
    if (from == to || toLayer < fromLayer)
        return true;
    return fromLayer == Layer::engine && toLayer == Layer::engine;   // the engine's own order is not checked here
}

QString gatewayRoot()
{
    return QStringLiteral(BRIVEL_SOURCE_DIR "/BrivelGateway");
}

// The folder a file of the gateway sits in: its first path part, or "." for a header at the root.
// main() puts the application together, as the shell does.
QString folderOf(const QString& pathInGateway)
{
    if (pathInGateway == QStringLiteral("main.cpp"))
        return QStringLiteral("Shell");
    const qsizetype slash = pathInGateway.indexOf(QLatin1Char('/'));
    return slash < 0 ? QStringLiteral(".") : pathInGateway.left(slash);
}

struct Include {
    QString file;   // inside the gateway's folder
    int line = 0;
    QString target; // inside the gateway's folder
};

QList<Include> gatewayIncludes()
{
    static const QRegularExpression includeLine(QStringLiteral(R"re(^\s*#\s*include\s+"BrivelGateway/([^"]+)")re"));
    QList<Include> includes;
    const QDir root(gatewayRoot());
    QDirIterator files(gatewayRoot(), {QStringLiteral("*.h"), QStringLiteral("*.cpp")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            ADD_FAILURE() << "cannot read " << path.toStdString();
            continue;
        }
        QTextStream stream(&file);
        int number = 0;
        while (!stream.atEnd()) {
            const QString line = stream.readLine();
            ++number;
            const QRegularExpressionMatch match = includeLine.match(line);
            if (match.hasMatch())
                includes.append({root.relativeFilePath(path), number, match.captured(1)});
        }
    }
    return includes;
}

} // namespace

TEST(FolderDependenciesTest, EveryFolderHasItsPlace)
{
    QStringList unplaced;
    for (const QString& folder : QDir(gatewayRoot()).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!folderLayers().contains(folder))
            unplaced << folder;
    }
    EXPECT_TRUE(unplaced.isEmpty()) << "folders without a layer: " << unplaced.join(QStringLiteral(", ")).toStdString();
}

TEST(FolderDependenciesTest, IncludesRunFromWindowsToSharedPiecesToTheEngine)
{
    const QList<Include> includes = gatewayIncludes();
    ASSERT_GT(includes.size(), 1000) << "the gateway's sources were not found under " << gatewayRoot().toStdString();
    QStringList wrongWay;
    for (const Include& include : includes) {
        const QString from = folderOf(include.file);
        const QString to = folderOf(include.target);
        if (!folderLayers().contains(from) || !folderLayers().contains(to))
            continue;   // reported by EveryFolderHasItsPlace
        if (!mayInclude(from, to))
            wrongWay << QStringLiteral("%1:%2 includes %3").arg(include.file, QString::number(include.line), include.target);
    }
    EXPECT_TRUE(wrongWay.isEmpty()) << wrongWay.join(QLatin1Char('\n')).toStdString();
}

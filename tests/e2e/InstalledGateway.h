#pragma once

// The gateway's own executable placed as an installer would, for the runs on a desktop of their own:
// linked into a folder with bundle information beside it that names the cloud to use (the program
// reads the file next to itself), and the settings file of a completed setup in a home's config folder.
#include "tests/e2e/EndToEndGateway.h"

#include "BrivelGateway/Settings/Settings.h"
#include "KorUtils/PropertyWrappers/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrl>

#include <unistd.h>

#include <stdexcept>

namespace InstalledGateway {

// The built program in the folder, its bundle information naming the cloud; the installed program's path.
inline QString install(const QString& builtProgram, const QString& folder, const QUrl& cloud)
{
    const QFileInfo built(builtProgram);
    QFile builtInfo(built.dir().filePath(QStringLiteral("Info.json")));
    if (!builtInfo.open(QIODevice::ReadOnly))
        throw std::runtime_error("no bundle information beside the built program");
    QJsonObject info = QJsonDocument::fromJson(builtInfo.readAll()).object();
    info.insert(QStringLiteral("BRIVEL_URL"), cloud.toString());
    QFile installedInfo(QDir(folder).filePath(QStringLiteral("Info.json")));
    if (!installedInfo.open(QIODevice::WriteOnly) || installedInfo.write(QJsonDocument(info).toJson()) < 0)
        throw std::runtime_error("cannot write the bundle information");

    const QString installed = QDir(folder).filePath(built.fileName());
    if (::link(QFile::encodeName(built.filePath()).constData(), QFile::encodeName(installed).constData()) != 0
        && !QFile::copy(built.filePath(), installed))
        throw std::runtime_error("cannot place the program in the folder");
    return installed;
}

// The gateway's settings file in its folder of a config home.
inline QString settingsPath(const QString& configHome)
{
    return configHome + QStringLiteral("/BrivelGateway/user-defaults.json");
}

// The settings file of a completed setup, its listener on the port, not announced on the network.
inline void completeSetup(const QString& configHome, quint16 port)
{
    UserDefaults defaults(settingsPath(configHome));
    Settings settings(defaults);
    EndToEndGateway::writeCompletedSetup(settings, port);
    settings.advertiseWithBonjour = false;
}

// A port for the listener that nothing listens on, as the system gives one.
inline quint16 freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        throw std::runtime_error("no free loopback port");
    return probe.serverPort();
}

} // namespace InstalledGateway

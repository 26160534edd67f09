// A small program the account tests run in a process of its own, where no keyring exists or inside
// a private network namespace:
//   AccountProbe login <base-url> <ca-file> <password>
//       signs in as the gateway; prints "signed in" or "refused: " and the error text
//   AccountProbe push-offline <base-url> <home>
//       with a private keyring under home, stores credentials, starts the push channel, prints "ended"
//       once its connection failed and exits a few back-off periods later (the log shows any reconnect)

#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Websocket/BrvWebSocketManager.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvAuthenticationAPI.h"

#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include "tests/support/SecretServiceSession.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QSslCertificate>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>

namespace {

void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

void beTheGateway(const QString& baseUrl)
{
    BundleInfo::setMain(
        BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()},
                               {QStringLiteral("BRIVEL_URL"), baseUrl}}));
}

QCoro::Task<> login(QString password)
{
    try {
        const BrvLoginRequest request(QStringLiteral("jane@example.org"), password, QStringLiteral("device-1"),
                                      QStringLiteral("macOS"), std::nullopt, QStringLiteral("2.3.4"));
        co_await BrvAuthenticationAPI::login(request);
        printLine(QStringLiteral("signed in"));
    } catch (const BrvError& error) {
        printLine(QStringLiteral("refused: ") + QString::fromUtf8(error.what()));
    }
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const QString command = arguments.value(1);
    beTheGateway(arguments.value(2));

    if (command == QLatin1String("login")) {
        BrvSessionManager::shared().addCaCertificates(QSslCertificate::fromPath(arguments.value(3)));
        QCoro::Task<> running = login(arguments.value(4));
        return application.exec();
    }
    if (command == QLatin1String("push-offline")) {
        SecretServiceSession keyring(arguments.value(3));
        NetworkSettings::setToken(QStringLiteral("offline-token"));
        NetworkSettings::setUserId(7);
        BrvWebSocketManager::Timings timings;
        timings.firstReconnectDelay = std::chrono::milliseconds(50);
        auto manager = std::make_shared<BrvWebSocketManager>(timings);
        QObject::connect(manager.get(), &BrvWebSocketManager::isConnectedChanged, &application,
                         [&application](bool connected) {
                             if (!connected) {
                                 printLine(QStringLiteral("ended"));
                                 // Several back-off periods, for any reconnect to show.
                                 QTimer::singleShot(500, &application, [] { QCoreApplication::quit(); });
                             }
                         });
        QTimer::singleShot(20000, &application, [] { QCoreApplication::quit(); });
        manager->start();
        return application.exec();
    }
    printLine(QStringLiteral("unknown command"));
    return 2;
}

// A small program the cloud client's tests run in a process of its own, where a value is formed once
// per process, where no keyring exists, or inside a private network namespace.
//   BrivelApiProbe base-url [bundle.json]   prints the base URL, or "invalid"
//   BrivelApiProbe store-token <token>      prints "stored", or "refused: " and the error text
//   BrivelApiProbe send <url>               prints what a typed GET of that URL ends with

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/Common/BrvSessionManager.h"
#include "BrivelAPI/Common/NetworkSettings.h"

#include "KorUtils/Bundle/BundleInfo.h"

#include <QCoreApplication>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <cstdio>

namespace {

// Each line is flushed as soon as it is written, so it reaches the pipe before the process goes on
// into the event loop or exits.
void printLine(const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
    std::fflush(stdout);
}

// Gives each transport failure its enumerator's name, so tests compare plain text. The final empty
// return is reached only by a value outside the listed cases.
QString transportName(BrvHttpClientError::TransportFailure failure)
{
    using TransportFailure = BrvHttpClientError::TransportFailure;
    switch (failure) {
    case TransportFailure::none:
        return QStringLiteral("none");
    case TransportFailure::timedOut:
        return QStringLiteral("timedOut");
    case TransportFailure::notConnectedToInternet:
        return QStringLiteral("notConnectedToInternet");
    case TransportFailure::cannotFindHost:
        return QStringLiteral("cannotFindHost");
    case TransportFailure::cannotConnectToHost:
        return QStringLiteral("cannotConnectToHost");
    case TransportFailure::networkConnectionLost:
        return QStringLiteral("networkConnectionLost");
    case TransportFailure::secureConnectionFailed:
        return QStringLiteral("secureConnectionFailed");
    case TransportFailure::badServerResponse:
        return QStringLiteral("badServerResponse");
    case TransportFailure::other:
        return QStringLiteral("other");
    }
    return {};
}

// Sends a GET that accepts JSON through the shared session. It prints the transport outcome, then
// validates the response and decodes it as an empty body. The named error types are caught ahead
// of BrvError, so each prints its own name, and any other BrvError prints its text.
QCoro::Task<> send(QUrl url)
{
    const BrvHttpRequest request = AsyncHandler::makeRequest(BrvHttpMethod::get, url, {},
                                                             {{QStringLiteral("Accept"), AsyncHandler::jsonMediaType()}});
    BrvHttpResponse response = co_await BrvSessionManager::shared().send(request);
    // A response with no error prints "none", the same as an error whose transport failure is
    // none.
    printLine(QStringLiteral("transport: ") + (response.error ? transportName(response.error->transportFailure()) : QStringLiteral("none")));
    AsyncHandler::validate(response, AsyncHandler::jsonMediaType());
    try {
        AsyncHandler::handleResponse<BrvEmptyResponse>(response);
        printLine(QStringLiteral("ok"));
    } catch (const BrvNoInternetConnectionError&) {
        printLine(QStringLiteral("BrvNoInternetConnectionError"));
    } catch (const BrvUnknownError&) {
        printLine(QStringLiteral("BrvUnknownError"));
    } catch (const BrvError& error) {
        printLine(QStringLiteral("BrvError: ") + QString::fromUtf8(error.what()));
    }
    // Ends the loop that main started with exec, so the process exits once the single line of
    // outcome is printed.
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // value(1) is empty when no command is given, which ends in "unknown command" and exit code 2.
    const QString command = arguments.value(1);

    if (command == QLatin1String("base-url")) {
        // With a bundle path, the main bundle is read from that file; otherwise a default
        // BundleInfo is installed before baseUrl is formed from it.
        if (arguments.size() > 2)
            BundleInfo::setMain(BundleInfo::fromFile(arguments.at(2)));
        else
            BundleInfo::setMain(BundleInfo());
        const QUrl url = NetworkSettings::baseUrl();
        printLine(url.isValid() ? url.toString() : QStringLiteral("invalid"));
        return 0;
    }
    if (command == QLatin1String("store-token")) {
        try {
            // Without a token argument, value(2) passes an empty text on to setToken.
            NetworkSettings::setToken(arguments.value(2));
            printLine(QStringLiteral("stored"));
        } catch (const BrvKeychainError& error) {
            printLine(QStringLiteral("refused: ") + QString::fromUtf8(error.what()));
        }
        return 0;
    }
    if (command == QLatin1String("send")) {
        // The task is kept in a local so it stays alive while exec runs the loop that drives it to
        // quit.
        QCoro::Task<> running = send(QUrl(arguments.value(2)));
        return application.exec();
    }
    printLine(QStringLiteral("unknown command"));
    return 2;
}

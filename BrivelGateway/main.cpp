#include "BrivelGateway/App/GatewayApplication.h"
#include "BrivelGateway/App/SingleInstanceLock.h"
#include "BrivelGateway/GatewayError.h"
#include "KorDCMCore/DicomToolkitLog.h"
#include "KorUtils/AppInfo.h"
#include "KorUtils/Log.h"
#include "KorUtils/Version.h"

#include <QApplication>

#include <memory>
#include <optional>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    DicomToolkitLog::setUp();

    // Two instances would share one database and one storage folder.
    const std::unique_ptr<SingleInstanceLock> instanceLock = SingleInstanceLock::acquire();
    if (!instanceLock) {
        Log::d(QStringLiteral("BrivelGateway is already running for this user."));
        return 1;
    }

    // Every service, in the order they depend on each other; gone in reverse when main() returns. A
    // database that cannot be opened or is damaged is left as it is, and nothing is received without it.
    std::unique_ptr<GatewayApplication> gateway;
    try {
        gateway = std::make_unique<GatewayApplication>();
    } catch (const GatewayError& error) {
        Log::d(QStringLiteral("BrivelGateway cannot start: ") + QString::fromStdString(error.what()));
        return 1;
    }
    if (const std::optional<qint64> recovered = gateway->database().recoveredFromStoredFiles(); recovered && *recovered > 0)
        Log::d(QStringLiteral("The local database was made again from %1 stored files.").arg(*recovered));

    // The application shell (tray icon, windows) is not built yet, nor is the pipeline started: this
    // start-up only reports which build is running.
    Log::d(AppInfo::name() + QLatin1Char(' ') + Version::version() + QStringLiteral(": the application shell is not built yet"));
    return 0;
}

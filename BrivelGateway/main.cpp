#include "KorUtils/AppInfo.h"
#include "KorUtils/Log.h"
#include "KorUtils/Version.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrivelGateway"));

    // The application shell (tray icon, windows, listener and uploads) is not built yet: this
    // start-up only reports which build is running.
    Log::d(AppInfo::name() + QLatin1Char(' ') + Version::version() + QStringLiteral(": the application shell is not built yet"));
    return 0;
}

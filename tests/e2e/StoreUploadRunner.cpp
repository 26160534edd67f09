// The gateway's upload engine in a process of its own, over a gateway folder that a test made:
//     StoreUploadRunner <folder> <cloud base URL>
// Asks for one upload as the application does at launch, prints every transfer-log event as
// "<action> <outcome>" on a line of its own, and exits with 0 when the run has finished.
#include "tests/e2e/EndToEndGateway.h"

#include "BrivelGateway/Log/GatewayLogging.h"
#include "KorUtils/AppInfo.h"
#include "KorUtils/Bundle/BundleInfo.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QTimer>

#include <cstdio>
#include <mutex>

namespace {

class PrintingLogger final : public GatewayLogging {
public:
    void log(const GatewayLogEvent& event) override
    {
        const QByteArray line = (event.action.rawValue() + QLatin1Char(' ') + event.outcome.rawValue()).toUtf8() + '\n';
        std::lock_guard lock(m_mutex);
        std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
        std::fflush(stdout);   // a test reads along and may kill the process at any line
    }

private:
    std::mutex m_mutex;
};

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <gateway folder> <cloud base URL>\n", argv[0]);
        return 2;
    }
    BundleInfo::setMain(BundleInfo(QJsonObject{{QStringLiteral("CFBundleIdentifier"), AppInfo::gatewayBundleIdentifier()},
                                               {QStringLiteral("BRIVEL_URL"), QString::fromLocal8Bit(argv[2])}}));
    PrintingLogger logger;
    EndToEndGateway gateway(QString::fromLocal8Bit(argv[1]), logger);
    QObject::connect(&gateway.store.uploadCoordinator(), &StoreUploadCoordinator::runFinished, &application,
                     [] { QCoreApplication::exit(0); });
    QTimer::singleShot(0, &application, [&gateway] { gateway.store.triggerUpload(QStringLiteral("app_launch")); });
    return QCoreApplication::exec();
}

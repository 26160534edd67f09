#include "KorDCMCore/DicomToolkitLog.h"

#include "KorUtils/Log.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/oflog/appender.h"
#include "dcmtk/oflog/oflog.h"
#include "dcmtk/oflog/spi/logevent.h"

#include <mutex>

namespace {

// The one appender of DCMTK's root logger.
class LimitedLogAppender final : public dcmtk::log4cplus::Appender {
public:
    LimitedLogAppender() : m_limiter(DicomToolkitLog::limits) {}
    ~LimitedLogAppender() override { destructorImpl(); }

    void close() override { closed = true; }

protected:
    void append(const dcmtk::log4cplus::spi::InternalLoggingEvent& event) override
    {
        const QString line = QStringLiteral("%1 %2: %3")
                                 .arg(QString::fromUtf8(event.getLoggerName().c_str()),
                                      QLatin1String(levelText(event.getLogLevel())),
                                      QString::fromUtf8(event.getMessage().c_str()));
        // The toolkit's lines are not ours: they name DCMTK as their place, not this appender.
        static const LogSite site(QStringLiteral("DCMTK"), QStringLiteral("DCMTK"), 0);
        for (const QString& written : m_limiter.admit(line))
            Log::d(written, site);
    }

private:
    static const char* levelText(dcmtk::log4cplus::LogLevel level)
    {
        if (level >= dcmtk::log4cplus::FATAL_LOG_LEVEL)
            return "fatal";
        if (level >= dcmtk::log4cplus::ERROR_LOG_LEVEL)
            return "error";
        if (level >= dcmtk::log4cplus::WARN_LOG_LEVEL)
            return "warning";
        return "info";
    }

    LogLineLimiter m_limiter;
};

} // namespace

void DicomToolkitLog::setUp()
{
    static std::once_flag once;
    std::call_once(once, [] {
        // Asking for a logger first makes DCMTK set up its defaults, which would otherwise come
        // later and put its console appender back.
        OFLog::getLogger("dcmtk");
        dcmtk::log4cplus::Logger root = dcmtk::log4cplus::Logger::getRoot();
        root.removeAllAppenders();
        root.addAppender(dcmtk::log4cplus::SharedAppenderPtr(new LimitedLogAppender));   // owned by DCMTK's pointer
        // The toolkit's informational lines (one per association, per rescaled image) say nothing
        // a user of the gateway needs.
        root.setLogLevel(OFLogger::WARN_LOG_LEVEL);
    });
}

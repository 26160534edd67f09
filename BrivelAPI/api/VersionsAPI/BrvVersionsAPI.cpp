/*
 * Sends the version check and the changelog request as GETs to <base>/api/versions/check and
 * .../changelog. Both carry the running build's version text and system name as the query. The
 * check also sends the system version, cut by systemVersionText to three numbers; the changelog
 * sends that field empty.
 */
#include "BrivelAPI/api/VersionsAPI/BrvVersionsAPI.h"

#include "BrivelAPI/Common/AsyncHandler.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/Common/UrlPath.h"
#include "BrivelAPI/api/VersionsAPI/BrvVersionCheckRequest.h"

#include "KorUtils/Version.h"

#include <QSysInfo>

BrvVersionsAPI::BrvVersionsAPI() : m_apiPath(QStringLiteral("api/versions")) {}

QUrl BrvVersionsAPI::url(const QString& operation) const
{
    return UrlPath::appendingPathComponents(UrlPath::appendingPath(NetworkSettings::baseUrl(), m_apiPath), {operation});
}

QString BrvVersionsAPI::systemVersionText(const QString& productVersion)
{
    const QStringList parts = productVersion.split(QLatin1Char('.'));
    QStringList numbers;
    for (qsizetype index = 0; index < 3; ++index) {
        bool isNumber = false;
        const qint64 number = parts.value(index).trimmed().toLongLong(&isNumber);
        numbers << QString::number(isNumber && number >= 0 ? number : 0);
    }
    return numbers.join(QLatin1Char('.'));
}

QCoro::Task<BrvVersionCheckResponse> BrvVersionsAPI::check()
{
    const BrvVersionCheckRequest query{Version::version(), Version::systemName(),
                                       systemVersionText(QSysInfo::productVersion())};
    QCoro::Task<BrvVersionCheckResponse> sent = AsyncHandler::request<BrvVersionCheckResponse>(
        BrvHttpMethod::get, url(QStringLiteral("check")), AsyncHandler::parameters(query));
    co_return co_await std::move(sent);
}

QCoro::Task<QList<BrvVersionChangelog>> BrvVersionsAPI::changelog()
{
    const BrvVersionCheckRequest query{Version::version(), Version::systemName(), QString()};
    QCoro::Task<QList<BrvVersionChangelog>> sent = AsyncHandler::request<QList<BrvVersionChangelog>>(
        BrvHttpMethod::get, url(QStringLiteral("changelog")), AsyncHandler::parameters(query));
    co_return co_await std::move(sent);
}

#include "BrivelGateway/App/FeedbackMail.h"

#include <QDesktopServices>
#include <QUrlQuery>

namespace FeedbackMail {

QUrl url()
{
    QUrl made;
    made.setScheme(QStringLiteral("mailto"));
    made.setPath(supportAddress);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    made.setQuery(query);
    return made;
}

void open()
{
    // False when nothing handles mailto: links; there is nothing to report then.
    (void)QDesktopServices::openUrl(url());
}

} // namespace FeedbackMail

#include "BrivelGateway/App/FeedbackMail.h"

#include <QDesktopServices>
#include <QUrlQuery>

QUrl FeedbackMail::url()
{
    QUrl mail;
    mail.setScheme(QStringLiteral("mailto"));
    mail.setPath(address);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), subject);
    mail.setQuery(query);
    return mail;
}

void FeedbackMail::compose()
{
    // False where no mail handler exists: nothing to report then.
    static_cast<void>(QDesktopServices::openUrl(url()));
}

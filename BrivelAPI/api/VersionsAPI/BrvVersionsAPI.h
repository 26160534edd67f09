#pragma once

#include "BrivelAPI/api/VersionsAPI/BrvVersionsAPIProtocol.h"

#include <QString>
#include <QUrl>

// Asks the cloud whether the running build is current, naming it by its version text, the system's
// name and the system's version.
class BrvVersionsAPI : public BrvVersionsAPIProtocol {
public:
    BrvVersionsAPI();

    QCoro::Task<BrvVersionCheckResponse> check() override;
    QCoro::Task<QList<BrvVersionChangelog>> changelog() override;

    // The system's version as three decimal numbers, major.minor.patch, missing parts written 0
    // ("12" gives "12.0.0", "22.04" gives "22.4.0"); "0.0.0" when the text has none.
    static QString systemVersionText(const QString& productVersion);

private:
    QUrl url(const QString& operation) const;

    const QString m_apiPath;
};

#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// Whether the signed-in account must still accept the cloud's terms, and which version.
struct BrivelCloudTermsStatus {
    bool requiresAcceptance = false;
    QString requiredVersion;

    // Asks the cloud with a new terms endpoint object; throws the cloud client's errors.
    static QCoro::Task<BrivelCloudTermsStatus> fetch();

    bool operator==(const BrivelCloudTermsStatus&) const = default;
};

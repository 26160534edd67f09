#pragma once

#include "BrivelAPI/api/SharedStudiesAPI/BrvSharedStudyResponse.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

// Sharing one of the cloud's studies with a person by e-mail, under <base>/api/shared-studies.
// Texts go out unchanged (no trimming); failures are those of every JSON endpoint (AsyncHandler).
class BrvSharedStudiesAPI {
public:
    BrvSharedStudiesAPI() = delete;

    static QCoro::Task<> create(QString studyInstanceUID, QString email);
    // The shares of one study, or all of them without a study; in the reply's order. One share that
    // does not decode fails the whole call.
    static QCoro::Task<QList<BrvSharedStudyResponse>> list(std::optional<QString> studyInstanceUID);
    static QCoro::Task<> deleteSharedStudy(qint64 id);
};

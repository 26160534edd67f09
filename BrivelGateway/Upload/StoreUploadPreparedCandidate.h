#pragma once

#include "BrivelAPI/api/DicomWeb/BrvStowBody.h"
#include "BrivelGateway/Upload/StoreUploadCandidateContext.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace StoreUpload {

// A candidate ready to be sent.
struct PreparedCandidate {
    CandidateContext context = {};
    QString uploadURL;   // the file to send: the converted copy or the stored file
    std::optional<QString> cleanupURL;   // the converted copy to delete after the upload
    QMap<QString, QString> details = {};   // the candidate's details with how it was prepared
    QStringList sopInstanceUIDs;   // the plain SOP Instance UIDs the file carries
    std::optional<BrvStowBody> body = std::nullopt;   // the request's body of uploadURL alone, when made ready ahead
    bool operator==(const PreparedCandidate&) const = default;
};

} // namespace StoreUpload

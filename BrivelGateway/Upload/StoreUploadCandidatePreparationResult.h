#pragma once

#include "BrivelGateway/Upload/StoreUploadPreparedCandidate.h"

#include <QMap>
#include <QString>

#include <optional>

namespace StoreUpload {

// A prepared candidate, or the details to record with a missing file.
struct CandidatePreparationResult {
    std::optional<PreparedCandidate> ready;   // none when the stored file is gone
    QMap<QString, QString> details = {};   // the missing file's details; the prepared ones are in ready

    static CandidatePreparationResult prepared(PreparedCandidate candidate) { return {std::move(candidate), {}}; }
    static CandidatePreparationResult missingFile(QMap<QString, QString> details)
    {
        return {std::nullopt, std::move(details)};
    }
    bool isMissingFile() const { return !ready.has_value(); }
    bool operator==(const CandidatePreparationResult&) const = default;
};

} // namespace StoreUpload

/*
 * Gives shared-study replies a Qt hash so they can key a QHash or QSet. Every member of a share,
 * nested study included, is folded into one value, and each optional member goes through
 * optionalHash so that presence itself is hashed.
 */
#include "BrivelAPI/api/SharedStudiesAPI/BrvSharedStudyResponse.h"

#include <QHashFunctions>

namespace {

// Whether a value is present counts, so an absent value and an empty one hash apart.
template <typename T>
size_t optionalHash(const std::optional<T>& value)
{
    return value ? qHashMulti(0, true, *value) : qHash(false);
}

} // namespace

size_t qHash(const BrvSharedStudyInfoResponse& study, size_t seed)
{
    return qHashMulti(seed, optionalHash(study.patientName), optionalHash(study.patientId), study.studyInstanceUid,
                      optionalHash(study.patientBirthDate), optionalHash(study.accessionNumber),
                      optionalHash(study.studyDate), study.numberOfSeries, study.numberOfImages);
}

size_t qHash(const BrvSharedStudyResponse& share, size_t seed)
{
    // The nested study is hashed by its own overload without this seed, then mixed in as a plain
    // value.
    return qHashMulti(seed, share.id, optionalHash(share.institutionName), share.email, share.createdBy,
                      share.createdDate, share.updatedDate, optionalHash(share.deletedById),
                      optionalHash(share.deletedBy), optionalHash(share.deletedDate), share.hasExpired,
                      share.expireDate, qHash(share.study));
}

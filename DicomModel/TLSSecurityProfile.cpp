/*
 * Holds the six profiles in raw-value order, built once on first call.
 */
#include "DicomModel/TLSSecurityProfile.h"

const QList<TLSSecurityProfile>& TLSSecurityProfile::allCases()
{
    static const QList<TLSSecurityProfile> cases{profile0, profile1, profile2, profile3, profile4, profile5};
    return cases;
}

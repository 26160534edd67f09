#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/ofstd/ofcond.h"

#include "KorDCMCore/KorDCMErrors.h"

// The one place a DCMTK condition becomes our exception, with the toolkit's text kept as detail.
inline void throwIfBad(const OFCondition& condition, DicomFileValidationCode code)
{
    if (condition.bad())
        throw DicomFileError(code, QString::fromLatin1(condition.text()));
}

inline void throwIfBad(const OFCondition& condition, DicomConversionError::Kind kind)
{
    if (condition.bad())
        throw DicomConversionError(kind, QString::fromLatin1(condition.text()));
}

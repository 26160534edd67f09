#include "KorDCMCore/Internal/DcmtkCodecs.h"

#include "KorDCMCore/DicomToolkitLog.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmjpeg/djdecode.h"
#include "dcmtk/dcmjpls/djdecode.h"
#include "dcmtk/dcmjpls/djencode.h"

#include <mutex>

void registerDcmtkCodecs()
{
    DicomToolkitLog::setUp();
    // DCMTK's registration functions guard against a second call but not against two at once.
    static std::once_flag once;
    std::call_once(once, [] {
        DJLSEncoderRegistration::registerCodecs();
        DJLSDecoderRegistration::registerCodecs();
        DJDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

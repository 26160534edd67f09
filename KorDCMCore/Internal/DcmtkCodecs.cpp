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
        // The raw encoder, not the default "cooked" one: the toolkit's cooked encoder pads the wrong
        // buffer after a frame that compresses to more than its raw size (noise over the full bit
        // depth does), writing into freed memory and leaving a stream no decoder reads. The raw
        // encoder compresses the stored bytes as they are, which is lossless for signed pixels too.
        DJLSEncoderRegistration::registerCodecs(0, 0, 0, 0, jpegLsPreferCookedEncoding);
        DJLSDecoderRegistration::registerCodecs();
        DJDecoderRegistration::registerCodecs();
        DcmRLEDecoderRegistration::registerCodecs();
    });
}

/*
 * Gives each error a fixed what() text chosen by its code or kind, and keeps the toolkit's or
 * system's own text apart as underlying. The message shown therefore depends only on the case,
 * while the detail stays available to callers that want it.
 */
#include "KorDCMCore/KorDCMErrors.h"

DicomFileError::DicomFileError(DicomFileValidationCode code, QString underlying)
    : KorDCMError(text(code)), m_code(code), m_underlying(std::move(underlying))
{
}

// Each named case of DicomFileValidationCode has its own sentence.
const char* DicomFileError::text(DicomFileValidationCode code)
{
    switch (code.value()) {
    case DicomFileValidationCode::fileNotFound:
        return "The file does not exist.";
    case DicomFileValidationCode::fileNotReadable:
        return "The file could not be read.";
    case DicomFileValidationCode::emptyFile:
        return "The file is empty.";
    case DicomFileValidationCode::notDicom:
        return "The file is not a readable DICOM file.";
    case DicomFileValidationCode::truncated:
        return "The DICOM file is incomplete.";
    case DicomFileValidationCode::missingIdentity:
        return "The file has neither a DICOM meta header nor SOP Class and Instance UIDs.";
    }
    // A value outside the named cases gets the same text as notDicom.
    return "The file is not a readable DICOM file.";
}

DicomConversionError::DicomConversionError(Kind kind, QString underlying)
    : KorDCMError(text(kind)), m_kind(kind), m_underlying(std::move(underlying))
{
}

// The four kinds each have their own sentence.
const char* DicomConversionError::text(Kind kind)
{
    switch (kind) {
    case Kind::noPixelData:
        return "The DICOM file holds no image to compress.";
    case Kind::cannotDecode:
        return "The DICOM image is encoded in a form that cannot be decoded.";
    case Kind::cannotEncode:
        return "The DICOM image could not be compressed as JPEG-LS lossless.";
    case Kind::cannotWrite:
        return "The compressed copy could not be written.";
    }
    // A Kind outside the four enumerators, which only a cast can produce, gets the same text as
    // cannotEncode.
    return "The DICOM image could not be compressed as JPEG-LS lossless.";
}

#pragma once

#include "KorDCMCore/DicomFileValidationCode.h"

#include <QString>

#include <stdexcept>

// Root of everything KorDCMCore throws.
class KorDCMError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that is not readable as DICOM; what() is the fixed text of the code.
class DicomFileError final : public KorDCMError {
public:
    explicit DicomFileError(DicomFileValidationCode code, QString underlying = {});
    DicomFileValidationCode code() const { return m_code; }
    const QString& underlying() const { return m_underlying; }   // the toolkit's own text, if any

    static const char* text(DicomFileValidationCode code);

private:
    DicomFileValidationCode m_code;
    QString m_underlying;
};

// A DICOM file whose image could not be written as a JPEG-LS lossless copy.
class DicomConversionError final : public KorDCMError {
public:
    enum class Kind { noPixelData, cannotDecode, cannotEncode, cannotWrite };
    explicit DicomConversionError(Kind kind, QString underlying = {});
    Kind kind() const { return m_kind; }
    const QString& underlying() const { return m_underlying; }

    static const char* text(Kind kind);

private:
    Kind m_kind;
    QString m_underlying;
};

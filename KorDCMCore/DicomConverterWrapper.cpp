/*
 * Converts a DICOM file into a JPEG-LS lossless copy and reports failures as text. Both public
 * overloads meet in convert, which calls writeJpegLsCopy and turns its file and conversion errors
 * into a description built by describe. writeJpegLsCopy loads the file, decodes compressed pixels,
 * re-encodes them and saves the result under a new private temporary name.
 */
#include "KorDCMCore/DicomConverterWrapper.h"

#include "KorDCMCore/Internal/DcmtkCheck.h"
#include "KorDCMCore/Internal/DcmtkCodecs.h"
#include "KorDCMCore/Internal/DcmtkTransferSyntax.h"
#include "KorDCMCore/Internal/DicomFileLoader.h"
#include "KorDCMCore/Internal/PrivateTemporaryFolder.h"
#include "KorDCMCore/KorDCMErrors.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmimage/diregist.h"   // colour images: without it the encoder fails on RGB
#include "dcmtk/dcmjpls/djrparam.h"

#include <QFile>

namespace {

using Kind = DicomConversionError::Kind;

QString writeJpegLsCopy(const QString& path, const std::optional<QString>& outputFolder)
{
    // The codecs are registered first because chooseRepresentation below needs them to decode and
    // encode compressed pixels.
    registerDcmtkCodecs();
    DcmFileFormat file;
    loadDicomFile(path, file);
    DcmDataset& dataset = *file.getDataset();
    if (!dataset.tagExistsWithValue(DCM_PixelData))
        throw DicomConversionError(Kind::noPixelData);

    const E_TransferSyntax target = toDcmtkTransferSyntax(TransferSyntax::EXS_JPEGLSLossless);
    // When the file is already JPEG-LS lossless, its own path is returned and no copy is written.
    if (dataset.getOriginalXfer() == target)
        return path;
    // Encapsulated input is first decoded to explicit little endian so that the encoder starts
    // from plain pixels; if that cannot be written, the error names the source transfer syntax.
    if (DcmXfer(dataset.getOriginalXfer()).isEncapsulated()) {
        throwIfBad(dataset.chooseRepresentation(EXS_LittleEndianExplicit, nullptr), Kind::cannotDecode);
        if (!dataset.canWriteXfer(EXS_LittleEndianExplicit))
            throw DicomConversionError(Kind::cannotDecode, QString::fromLatin1(DcmXfer(dataset.getOriginalXfer()).getXferName()));
    }

    const DJLSRepresentationParameter lossless(2, OFTrue);
    // Encodes with the lossless flag set; canWriteXfer then confirms that the target
    // representation exists before saving.
    throwIfBad(dataset.chooseRepresentation(target, &lossless), Kind::cannotEncode);
    if (!dataset.canWriteXfer(target))
        throw DicomConversionError(Kind::cannotEncode);

    const QString prefix = QStringLiteral("jpegls-");
    const QString suffix = QStringLiteral(".dcm");
    // With no folder given, the copy goes into the shared private temporary folder.
    const QString output = outputFolder ? PrivateTemporaryFolder::createFileIn(*outputFolder, prefix, suffix)
                                        : PrivateTemporaryFolder::shared().createFile(prefix, suffix);
    try {
        // Keeps the source's meta header, with its UIDs and transfer syntax brought up to date.
        throwIfBad(file.saveFile(OFFilename(QFile::encodeName(output).constData()), target, EET_UndefinedLength,
                                 EGL_recalcGL, EPD_noChange, 0, 0, EWM_updateMeta),
                   Kind::cannotWrite);
    } catch (const DicomConversionError&) {
        // A failed save leaves no partial file behind before the error propagates.
        QFile::remove(output);
        throw;
    }
    return output;
}

QString describe(const KorDCMError& error, const QString& underlying)
{
    const QString text = QString::fromUtf8(error.what());
    // For example, a message "A" with underlying text "B" gives "A (B)".
    return underlying.isEmpty() ? text : text + QStringLiteral(" (") + underlying + u')';
}

} // namespace

std::optional<QString> DicomConverterWrapper::convertToJPEGLossless(const QString& path,
                                                                    std::optional<QString>* errorDescription)
{
    return convert(path, std::nullopt, errorDescription);
}

std::optional<QString> DicomConverterWrapper::convertToJPEGLossless(const QString& path, const QString& outputFolder,
                                                                    std::optional<QString>* errorDescription)
{
    return convert(path, outputFolder, errorDescription);
}

std::optional<QString> DicomConverterWrapper::convert(const QString& path, const std::optional<QString>& outputFolder,
                                                      std::optional<QString>* errorDescription)
{
    std::optional<QString> error;
    std::optional<QString> converted;
    // Only DicomFileError and DicomConversionError become a description; any other exception
    // passes through.
    try {
        converted = writeJpegLsCopy(path, outputFolder);
    } catch (const DicomFileError& failure) {
        error = describe(failure, failure.underlying());
    } catch (const DicomConversionError& failure) {
        error = describe(failure, failure.underlying());
    }
    // The description is written whenever a pointer is given, so a success resets it to none.
    if (errorDescription)
        *errorDescription = error;
    return converted;
}

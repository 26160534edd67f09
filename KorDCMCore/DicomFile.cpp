#include "KorDCMCore/DicomFile.h"

#include "KorDCMCore/Internal/DicomFileLoader.h"
#include "KorDCMCore/KorDCMErrors.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcmetinf.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmdata/dcvrda.h"
#include "dcmtk/dcmdata/dcvrtm.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using Key = DicomFile::Key;

// Which element feeds which key. A key whose element has no value in the file is left out.
struct Element {
    QLatin1StringView key;
    DcmTagKey tag;
};

// Texts, with padding removed; multiple values keep DICOM's backslash between them.
const Element textElements[] = {
    {Key::studyID, DCM_StudyInstanceUID},                      // (0020,000D)
    {Key::seriesID, DCM_SeriesInstanceUID},                    // (0020,000E)
    {Key::seriesInstanceUID, DCM_SeriesInstanceUID},           // (0020,000E)
    {Key::seriesDICOMUID, DCM_SeriesInstanceUID},              // (0020,000E)
    {Key::patientName, DCM_PatientName},                       // (0010,0010)
    {Key::modality, DCM_Modality},                             // (0008,0060)
    {Key::studyNumber, DCM_StudyID},                           // (0020,0010)
    {Key::studyDescription, DCM_StudyDescription},             // (0008,1030)
    {Key::referringPhysiciansName, DCM_ReferringPhysicianName},   // (0008,0090)
    {Key::performingPhysiciansName, DCM_PerformingPhysicianName}, // (0008,1050)
    {Key::institutionName, DCM_InstitutionName},               // (0008,0080)
    {Key::accessionNumber, DCM_AccessionNumber},               // (0008,0050)
    {Key::seriesDescription, DCM_SeriesDescription},           // (0008,103E)
    {Key::ImageComments, DCM_ImageComments},                   // (0020,4000)
};
// Further texts, each taken from the dataset and else from the meta header:
//   "SOPUID"      (0008,0018) SOP Instance UID, else (0002,0003) Media Storage SOP Instance UID
//   "SOPClassUID" (0008,0016) SOP Class UID, else (0002,0002) Media Storage SOP Class UID
// "patientUID" is (0010,0020) Patient ID. DICOM allows it empty, and such files are still to be
// kept apart by patient-level key, so a missing one becomes "study:" + Study Instance UID, or
// "instance:" + SOPUID when the study UID is missing too.

// Integers (qint64), from IS and US values; a value that is not a plain decimal integer is left out.
const Element integerElements[] = {
    {Key::seriesNumber, DCM_SeriesNumber},   // (0020,0011)
    {Key::imageID, DCM_InstanceNumber},      // (0020,0013)
    {Key::height, DCM_Rows},                 // (0028,0010)
    {Key::width, DCM_Columns},               // (0028,0011)
};
// "numberOfFrames" is (0028,0008) Number of Frames, 1 when absent or unreadable. "numberOfSeries" is always 1:
// a DICOM file holds one instance of one series.

// Decimal numbers (double), the first value of a multi-valued element.
const Element decimalElements[] = {
    {Key::WindowCenter, DCM_WindowCenter},     // (0028,1050)
    {Key::WindowWidth, DCM_WindowWidth},       // (0028,1051)
    {Key::sliceLocation, DCM_SliceLocation},   // (0020,1041)
};

// Lists of floats, taken only when the element has exactly this many values.
struct VectorElement {
    QLatin1StringView key;
    DcmTagKey tag;
    unsigned long count;
};
const VectorElement vectorElements[] = {
    {Key::orientation, DCM_ImageOrientationPatient, 6},   // (0020,0037)
    {Key::origin, DCM_ImagePositionPatient, 3},           // (0020,0032)
};
// "studyDate" is (0008,0020) Study Date at (0008,0030) Study Time (midnight when absent), in the
// zone of (0008,0201) Timezone Offset From UTC, else in this computer's zone.

const QString studyKeyPrefix = QStringLiteral("study:");
const QString instanceKeyPrefix = QStringLiteral("instance:");

QString text(DcmItem& item, const DcmTagKey& tag)
{
    OFString value;
    if (item.findAndGetOFStringArray(tag, value, OFTrue).bad())
        return {};
    return QString::fromUtf8(value.c_str(), static_cast<qsizetype>(value.length())).trimmed();
}

// An optional sign and digits only, within 64 bits.
std::optional<qint64> integer(DcmItem& item, const DcmTagKey& tag)
{
    const QString value = text(item, tag);
    if (value.isEmpty())
        return std::nullopt;
    const qsizetype digitsFrom = (value.front() == u'+' || value.front() == u'-') ? 1 : 0;
    if (digitsFrom == value.size())
        return std::nullopt;
    for (qsizetype i = digitsFrom; i < value.size(); ++i) {
        if (value.at(i) < u'0' || value.at(i) > u'9')
            return std::nullopt;
    }
    bool ok = false;
    const qint64 number = value.toLongLong(&ok);
    return ok ? std::optional<qint64>(number) : std::nullopt;
}

std::optional<double> decimal(DcmItem& item, const DcmTagKey& tag, unsigned long position = 0)
{
    Float64 value = 0;
    if (item.findAndGetFloat64(tag, value, position).bad() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<QList<float>> vector(DcmItem& item, const VectorElement& element)
{
    DcmElement* found = nullptr;
    if (item.findAndGetElement(element.tag, found).bad() || found->getVM() != element.count)
        return std::nullopt;
    QList<float> values;
    for (unsigned long i = 0; i < element.count; ++i) {
        const std::optional<double> value = decimal(item, element.tag, i);
        if (!value)
            return std::nullopt;
        values << static_cast<float>(*value);
    }
    return values;
}

std::optional<QDateTime> studyDate(DcmItem& item)
{
    OFDate date;
    if (DcmDate::getOFDateFromString(text(item, DCM_StudyDate).toStdString().c_str(), date).bad())
        return std::nullopt;
    const QDate day(static_cast<int>(date.getYear()), static_cast<int>(date.getMonth()),
                    static_cast<int>(date.getDay()));
    if (!day.isValid())
        return std::nullopt;

    QTime time(0, 0);
    OFTime dicomTime;
    if (DcmTime::getOFTimeFromString(text(item, DCM_StudyTime).toStdString().c_str(), dicomTime).good()) {
        const double seconds = dicomTime.getSecond();
        const QTime parsed(static_cast<int>(dicomTime.getHour()), static_cast<int>(dicomTime.getMinute()),
                           static_cast<int>(seconds), static_cast<int>((seconds - std::floor(seconds)) * 1000));
        if (parsed.isValid())
            time = parsed;
    }

    double offsetHours = 0;
    const QString zone = text(item, DCM_TimezoneOffsetFromUTC);
    const QDateTime when = !zone.isEmpty() && DcmTime::getTimeZoneFromString(zone.toStdString().c_str(), offsetHours).good()
                               ? QDateTime(day, time, QTimeZone(static_cast<int>(std::lround(offsetHours * 3600))))
                               : QDateTime(day, time);
    if (!when.isValid())
        return std::nullopt;
    return when.toUTC();
}

// Strings in the file's declared character set become UTF-8; a file that declares none (or
// UTF-8) is read as UTF-8, which covers plain ASCII.
void convertToUtf8(DcmDataset& dataset)
{
    const QString declared = text(dataset, DCM_SpecificCharacterSet);
    if (declared.isEmpty() || declared == QLatin1StringView("ISO_IR 192"))
        return;
    // A character set the converter does not know leaves the bytes as they are.
    (void)dataset.convertToUTF8();
}

QString firstOf(DcmItem& dataset, const DcmTagKey& tag, DcmItem& meta, const DcmTagKey& metaTag)
{
    const QString value = text(dataset, tag);
    return value.isEmpty() ? text(meta, metaTag) : value;
}

// Video streams split their frames over fragments at will; every other encapsulated syntax gives
// each fragment to one frame only.
bool isVideo(E_TransferSyntax syntax)
{
    switch (syntax) {
    case EXS_MPEG2MainProfileAtMainLevel:
    case EXS_MPEG2MainProfileAtHighLevel:
    case EXS_MPEG4HighProfileLevel4_1:
    case EXS_MPEG4BDcompatibleHighProfileLevel4_1:
    case EXS_MPEG4HighProfileLevel4_2_For2DVideo:
    case EXS_MPEG4HighProfileLevel4_2_For3DVideo:
    case EXS_MPEG4StereoHighProfileLevel4_2:
    case EXS_HEVCMainProfileLevel5_1:
    case EXS_HEVCMain10ProfileLevel5_1:
        return true;
    default:
        return false;
    }
}

// The most frames the pixel data can hold, from its length alone (the values are never loaded):
//   - native: the value length over one frame's size, Rows x Columns x Samples per Pixel x Bits
//     Allocated / 8 (at least one byte);
//   - encapsulated: the Basic Offset Table's entries when it has any (one per frame); else the
//     fragments, each of which holds data of one frame only; for video, whose fragments split one
//     stream at will, the bytes of the fragments (a frame takes at least one).
// 0 without pixel data.
qint64 framesThePixelDataHolds(DcmDataset& dataset)
{
    DcmElement* element = nullptr;
    if (dataset.findAndGetElement(DCM_PixelData, element).bad() || element == nullptr)
        return 0;
    if (element->getLengthField() != DCM_UndefinedLength) {
        Uint16 samples = 1;
        Uint16 bitsAllocated = 0;
        (void)dataset.findAndGetUint16(DCM_SamplesPerPixel, samples);
        (void)dataset.findAndGetUint16(DCM_BitsAllocated, bitsAllocated);
        const qint64 rows = std::max<qint64>(integer(dataset, DCM_Rows).value_or(0), 0);
        const qint64 columns = std::max<qint64>(integer(dataset, DCM_Columns).value_or(0), 0);
        // Each factor is below 2^16 or checked to be, so the product fits.
        const qint64 frameBits = std::min<qint64>(rows, 65535) * std::min<qint64>(columns, 65535)
            * std::max<qint64>(samples, 1) * bitsAllocated;
        const qint64 frameBytes = std::max<qint64>((frameBits + 7) / 8, 1);
        return static_cast<qint64>(element->getLengthField()) / frameBytes;
    }
    DcmPixelSequence* fragments = nullptr;
    const E_TransferSyntax syntax = dataset.getOriginalXfer();
    auto* pixelData = dynamic_cast<DcmPixelData*>(element);
    if (pixelData == nullptr || pixelData->getEncapsulatedRepresentation(syntax, nullptr, fragments).bad()
        || fragments == nullptr || fragments->card() == 0)
        return 0;
    DcmPixelItem* offsetTable = nullptr;
    if (fragments->getItem(offsetTable, 0).good() && offsetTable != nullptr && offsetTable->getLengthField() >= 4)
        return static_cast<qint64>(offsetTable->getLengthField() / 4);
    const qint64 fragmentCount = static_cast<qint64>(fragments->card()) - 1;
    if (!isVideo(syntax))
        return fragmentCount;
    qint64 bytes = 0;
    for (unsigned long i = 1; i < fragments->card(); ++i) {
        DcmPixelItem* fragment = nullptr;
        if (fragments->getItem(fragment, i).good() && fragment != nullptr)
            bytes += static_cast<qint64>(fragment->getLengthField());
    }
    return bytes;
}

QVariantMap readElements(DcmFileFormat& file)
{
    DcmDataset& dataset = *file.getDataset();
    DcmMetaInfo& meta = *file.getMetaInfo();
    convertToUtf8(dataset);

    QVariantMap elements;
    for (const Element& element : textElements) {
        const QString value = text(dataset, element.tag);
        if (!value.isEmpty())
            elements.insert(element.key, value);
    }
    const QString sopInstance = firstOf(dataset, DCM_SOPInstanceUID, meta, DCM_MediaStorageSOPInstanceUID);
    const QString sopClass = firstOf(dataset, DCM_SOPClassUID, meta, DCM_MediaStorageSOPClassUID);
    if (!sopInstance.isEmpty())
        elements.insert(Key::SOPUID, sopInstance);
    if (!sopClass.isEmpty())
        elements.insert(Key::SOPClassUID, sopClass);

    QString patient = text(dataset, DCM_PatientID);
    if (patient.isEmpty()) {
        const QString study = text(dataset, DCM_StudyInstanceUID);
        if (!study.isEmpty())
            patient = studyKeyPrefix + study;
        else if (!sopInstance.isEmpty())
            patient = instanceKeyPrefix + sopInstance;
    }
    if (!patient.isEmpty())
        elements.insert(Key::patientUID, patient);

    for (const Element& element : integerElements) {
        if (const std::optional<qint64> value = integer(dataset, element.tag))
            elements.insert(element.key, *value);
    }
    elements.insert(Key::numberOfFrames, integer(dataset, DCM_NumberOfFrames).value_or(1));
    elements.insert(Key::numberOfSeries, qint64(1));

    for (const Element& element : decimalElements) {
        if (const std::optional<double> value = decimal(dataset, element.tag))
            elements.insert(element.key, *value);
    }
    for (const VectorElement& element : vectorElements) {
        if (const std::optional<QList<float>> value = vector(dataset, element))
            elements.insert(element.key, QVariant::fromValue(*value));
    }
    if (const std::optional<QDateTime> date = studyDate(dataset))
        elements.insert(Key::studyDate, *date);

    elements.insert(Key::fileType, QString(DicomFile::dicomFileType));
    elements.insert(Key::hasDICOM, true);
    return elements;
}

} // namespace

DicomFile::DicomFile(const QString& path) : m_filePath(path)
{
    DcmFileFormat file;
    loadDicomFile(path, file);
    m_elements = readElements(file);
    m_framesInPixelData = framesThePixelDataHolds(*file.getDataset());
    m_patientID = text(*file.getDataset(), DCM_PatientID);   // converted to UTF-8 by readElements
}

std::optional<DicomFile> DicomFile::open(const QString& path)
{
    try {
        return DicomFile(path);
    } catch (const DicomFileError&) {
        return std::nullopt;
    }
}

QVariantMap DicomFile::dicomElements() const
{
    QVariantMap elements = m_elements;
    elements.insert(Key::filePath, m_filePath);
    return elements;
}

/*
 * Turns the element dictionary of a read DICOM file into a ParsedDicomFile, field by field, taking
 * a value only when its QVariant type is the kind that field expects. Each helper in the anonymous
 * namespace reads one key. On a missing or mistyped value it returns nullopt, or a fallback the
 * caller chooses. The map overload fills every element field. The DicomFile overload calls it and
 * then adds the frame count of the pixel data and a non-empty Patient ID taken from the file
 * itself.
 */
#include "BrivelGateway/LocalStore/DicomElementValues.h"

#include "KorDCMCore/DicomFile.h"

#include <QRegularExpression>

#include <cmath>

namespace DicomElementValues {

namespace {

using Key = DicomFile::Key;

// Bool, char and numeric strings do not count as numbers here.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

std::optional<QString> string(const QVariantMap& elements, QLatin1StringView key)
{
    const QVariant value = elements.value(QString(key));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

// For example, "+12" gives 12, while "1e3" fails the pattern and gives fallback.
// "99999999999999999999" matches the pattern but does not fit in 64 bits, so it also gives
// fallback.
qint64 integer(const QVariantMap& elements, QLatin1StringView key, qint64 fallback)
{
    const QVariant value = elements.value(QString(key));
    if (value.typeId() == QMetaType::QString) {
        static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
        const QString text = value.toString();
        if (!decimal.match(text).hasMatch())
            return fallback;
        bool fits = false;
        const qint64 parsed = text.toLongLong(&fits);
        return fits ? parsed : fallback;
    }
    if (!isNumber(value))
        return fallback;
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double number = value.toDouble();
        // The 9.2e18 bound keeps the cast inside qint64's range, and NaN or infinity give
        // fallback. In range, the fraction is truncated: 3.9 gives 3 and -3.9 gives -3.
        if (!std::isfinite(number) || std::fabs(number) >= 9.2e18)
            return fallback;
        return static_cast<qint64>(number);
    }
    return value.toLongLong();
}

std::optional<double> number(const QVariantMap& elements, QLatin1StringView key)
{
    const QVariant value = elements.value(QString(key));
    if (!isNumber(value))
        return std::nullopt;
    return value.toDouble();
}

std::optional<QDateTime> date(const QVariantMap& elements, QLatin1StringView key)
{
    const QVariant value = elements.value(QString(key));
    // A QDateTime that is not valid counts as missing.
    if (value.typeId() != QMetaType::QDateTime || !value.toDateTime().isValid())
        return std::nullopt;
    return value.toDateTime();
}

std::optional<QList<float>> floats(const QVariantMap& elements, QLatin1StringView key)
{
    const QVariant value = elements.value(QString(key));
    // Only a value stored as exactly QList<float> is accepted.
    if (value.typeId() != qMetaTypeId<QList<float>>())
        return std::nullopt;
    return value.value<QList<float>>();
}

} // namespace

ParsedDicomFile parsedDicomFile(const QVariantMap& elements)
{
    ParsedDicomFile file;
    // Fields read with value_or default to an empty string. The others stay nullopt, so an absent
    // element can be told apart from an empty one.
    file.patientUID = string(elements, Key::patientUID).value_or(QString());
    file.studyID = string(elements, Key::studyID);
    file.seriesID = string(elements, Key::seriesID).value_or(QString());
    file.sopUID = string(elements, Key::SOPUID).value_or(QString());
    file.filePath = string(elements, Key::filePath).value_or(QString());
    file.patientName = string(elements, Key::patientName);
    file.modality = string(elements, Key::modality);
    file.studyNumber = string(elements, Key::studyNumber);
    file.studyDescription = string(elements, Key::studyDescription);
    file.referringPhysiciansName = string(elements, Key::referringPhysiciansName);
    file.performingPhysiciansName = string(elements, Key::performingPhysiciansName);
    file.institutionName = string(elements, Key::institutionName);
    file.accessionNumber = string(elements, Key::accessionNumber);
    file.seriesInstanceUID = string(elements, Key::seriesInstanceUID).value_or(QString());
    file.seriesDescription = string(elements, Key::seriesDescription).value_or(QString());
    file.seriesDICOMUID = string(elements, Key::seriesDICOMUID);
    file.sopClassUID = string(elements, Key::SOPClassUID);
    file.fileType = string(elements, Key::fileType);
    file.imageComments = string(elements, Key::ImageComments);
    // numberOfSeries and numberOfFrames default to 1; the other integers default to 0.
    file.numberOfSeries = integer(elements, Key::numberOfSeries, 1);
    file.numberOfFrames = integer(elements, Key::numberOfFrames, 1);
    file.seriesNumber = integer(elements, Key::seriesNumber, 0);
    file.imageID = integer(elements, Key::imageID, 0);
    file.height = integer(elements, Key::height, 0);
    file.width = integer(elements, Key::width, 0);
    file.studyDate = date(elements, Key::studyDate);
    // true only when the element is stored as a bool and is true; a text or number gives false.
    file.hasDICOM = elements.value(QString(Key::hasDICOM)).typeId() == QMetaType::Bool
        && elements.value(QString(Key::hasDICOM)).toBool();
    file.windowWidth = number(elements, Key::WindowWidth);
    file.windowCenter = number(elements, Key::WindowCenter);
    file.orientation = floats(elements, Key::orientation);
    file.origin = floats(elements, Key::origin);
    // Only a real number: the location is recorded as the file's float.
    const QVariant slice = elements.value(QString(Key::sliceLocation));
    if (slice.typeId() == QMetaType::Double)
        file.sliceLocation = slice.toDouble();
    return file;
}

ParsedDicomFile parsedDicomFile(const DicomFile& file)
{
    ParsedDicomFile parsed = parsedDicomFile(file.dicomElements());
    parsed.framesInPixelData = file.framesInPixelData();
    // The file's Patient ID is used only when it is non-empty; otherwise the field keeps its
    // default, which the map overload never sets.
    if (!file.patientID().isEmpty())
        parsed.patientID = file.patientID();
    return parsed;
}

} // namespace DicomElementValues

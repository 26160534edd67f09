#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QVariantMap>

#include <optional>

// The elements of one DICOM file, read once when the object is made; the pixel data is never
// loaded. dicomElements() maps fixed keys (DicomFile::Key) to values:
//   - QString for texts, with the file's character set converted to Unicode and padding removed;
//   - qint64 for integers; double for "WindowWidth", "WindowCenter" and "sliceLocation";
//   - QDateTime (UTC) for "studyDate"; bool for "hasDICOM"; QList<float> for "orientation" (6 values)
//     and "origin" (3 values).
// A key is present only when the file gives it a value. "filePath", "fileType", "hasDICOM",
// "numberOfSeries" and "numberOfFrames" are always there, and "patientUID" is there for every file
// with a Study or SOP Instance UID (made up from them when Patient ID is empty). Which element
// feeds which key is listed in DicomFile.cpp.
class DicomFile {
public:
    struct Key {
        static constexpr QLatin1StringView patientUID{"patientUID"};
        static constexpr QLatin1StringView studyID{"studyID"};
        static constexpr QLatin1StringView seriesID{"seriesID"};
        static constexpr QLatin1StringView SOPUID{"SOPUID"};
        static constexpr QLatin1StringView filePath{"filePath"};
        static constexpr QLatin1StringView patientName{"patientName"};
        static constexpr QLatin1StringView modality{"modality"};
        static constexpr QLatin1StringView studyNumber{"studyNumber"};
        static constexpr QLatin1StringView studyDescription{"studyDescription"};
        static constexpr QLatin1StringView referringPhysiciansName{"referringPhysiciansName"};
        static constexpr QLatin1StringView performingPhysiciansName{"performingPhysiciansName"};
        static constexpr QLatin1StringView institutionName{"institutionName"};
        static constexpr QLatin1StringView accessionNumber{"accessionNumber"};
        static constexpr QLatin1StringView seriesInstanceUID{"seriesInstanceUID"};
        static constexpr QLatin1StringView seriesDescription{"seriesDescription"};
        static constexpr QLatin1StringView seriesDICOMUID{"seriesDICOMUID"};
        static constexpr QLatin1StringView SOPClassUID{"SOPClassUID"};
        static constexpr QLatin1StringView fileType{"fileType"};
        static constexpr QLatin1StringView ImageComments{"ImageComments"};
        static constexpr QLatin1StringView numberOfSeries{"numberOfSeries"};
        static constexpr QLatin1StringView numberOfFrames{"numberOfFrames"};
        static constexpr QLatin1StringView seriesNumber{"seriesNumber"};
        static constexpr QLatin1StringView imageID{"imageID"};
        static constexpr QLatin1StringView height{"height"};
        static constexpr QLatin1StringView width{"width"};
        static constexpr QLatin1StringView studyDate{"studyDate"};
        static constexpr QLatin1StringView hasDICOM{"hasDICOM"};
        static constexpr QLatin1StringView WindowWidth{"WindowWidth"};
        static constexpr QLatin1StringView WindowCenter{"WindowCenter"};
        static constexpr QLatin1StringView orientation{"orientation"};
        static constexpr QLatin1StringView origin{"origin"};
        static constexpr QLatin1StringView sliceLocation{"sliceLocation"};
    };

    // The value of "fileType" for every file this class reads.
    static constexpr QLatin1StringView dicomFileType{"DICOM"};

    // Reads the file; throws DicomFileError (with its DicomFileValidationCode) when it is not DICOM.
    explicit DicomFile(const QString& path);
    // The same, giving none instead of the reason.
    [[nodiscard]] static std::optional<DicomFile> open(const QString& path);

    // Replaces the path reported as "filePath", e.g. after the file was moved; nothing is re-read.
    void setFilePath(const QString& path) { m_filePath = path; }
    const QString& filePath() const { return m_filePath; }

    QVariantMap dicomElements() const;
    // The most frames the pixel data's length allows, whatever Number of Frames says; 0 without
    // pixel data. How it is bounded is written in DicomFile.cpp.
    qint64 framesInPixelData() const { return m_framesInPixelData; }
    // (0010,0020) Patient ID as the file gives it, padding removed; empty when it has none ("patientUID"
    // is made up then).
    const QString& patientID() const { return m_patientID; }

private:
    QString m_filePath;
    QVariantMap m_elements;   // everything but "filePath"
    qint64 m_framesInPixelData = 0;
    QString m_patientID;
};

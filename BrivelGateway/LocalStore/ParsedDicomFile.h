#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// What the local database records of one parsed DICOM file. An absent optional is stored as NULL;
// the plain fields keep their defaults when the file does not give them.
struct ParsedDicomFile {
    QString patientUID;                      // empty: the file cannot be recorded
    std::optional<QString> studyID;          // the Study Instance UID
    QString seriesID;                        // the Series Instance UID as the series key's stem
    QString sopUID;
    QString filePath;                        // where the file is stored
    std::optional<QString> patientName;
    std::optional<QString> patientID;        // (0010,0020) as the file gives it; patientUID may be made up
    std::optional<QString> modality;
    std::optional<QString> studyNumber;
    std::optional<QString> studyDescription;
    std::optional<QString> referringPhysiciansName;
    std::optional<QString> performingPhysiciansName;
    std::optional<QString> institutionName;
    std::optional<QString> accessionNumber;
    QString seriesInstanceUID;
    QString seriesDescription;
    std::optional<QString> seriesDICOMUID;
    std::optional<QString> sopClassUID;
    std::optional<QString> fileType;
    std::optional<QString> imageComments;
    qint64 numberOfSeries = 1;
    qint64 numberOfFrames = 1;
    std::optional<qint64> framesInPixelData;   // the most the pixel data holds; none: not known
    qint64 seriesNumber = 0;
    qint64 imageID = 0;                      // the first frame's instance number
    qint64 height = 0;
    qint64 width = 0;
    std::optional<QDateTime> studyDate;
    bool hasDICOM = false;
    std::optional<double> windowWidth;
    std::optional<double> windowCenter;
    std::optional<QList<float>> orientation;
    std::optional<QList<float>> origin;
    std::optional<double> sliceLocation;
    bool operator==(const ParsedDicomFile&) const = default;
};

#pragma once

#include "DomainLogic/DicomRecords/SeriesProtocol.h"

#include <QStringList>

#include <optional>

// A selection of several studies or several series to export.
class ExportLevel {
public:
    enum class Kind { series, studies };

    static ExportLevel series(QList<std::shared_ptr<const SeriesProtocol>> series);
    static ExportLevel studies(QList<std::shared_ptr<const StudyProtocol>> studies);

    Kind kind() const { return m_kind; }
    // "studies" or "series" followed by the present UIDs joined by "-".
    QString id() const;
    // The names joined by ", ", an absent one keeping its place as "".
    QString name() const;
    // The first record's patient (through its study for series); none for an empty selection.
    std::shared_ptr<const PatientProtocol> patient() const;
    // All images in order, repeats kept; a series whose list holds anything but images adds none.
    QList<std::shared_ptr<const DicomImageProtocol>> images() const;
    // The files of the images inside the folder, each name once, in first-seen order; names that
    // would leave the folder (absolute, "..") are left out. None gives an empty list.
    QStringList uniqFiles(const std::optional<QString>& folder) const;

    friend bool operator==(const ExportLevel& a, const ExportLevel& b) { return a.id() == b.id(); }

private:
    Kind m_kind = Kind::studies;
    QList<std::shared_ptr<const SeriesProtocol>> m_series;
    QList<std::shared_ptr<const StudyProtocol>> m_studies;
};

// One record at one of the three DICOM levels.
class DicomLevel {
public:
    static DicomLevel patient(std::shared_ptr<const PatientProtocol> patient);
    static DicomLevel study(std::shared_ptr<const StudyProtocol> study);
    static DicomLevel series(std::shared_ptr<const SeriesProtocol> series);

    // The patient's name, the study's studyName or the series' name ("" when absent).
    QString name() const;

private:
    std::shared_ptr<const PatientProtocol> m_patient;
    std::shared_ptr<const StudyProtocol> m_study;
    std::shared_ptr<const SeriesProtocol> m_series;
};

// The patient, study and series identifiers that one save wrote.
struct SaveResult {
    QString patientId;
    QString studyId;
    QStringList seriesIds;
};

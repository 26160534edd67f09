/*
 * ExportLevel holds either a list of studies or a list of series, chosen by its factory. From that
 * list it derives an id, a joined name, the patient, the images and the distinct files inside a
 * folder. DicomLevel holds exactly one patient, study or series, set by its factory, and gives
 * that record's name.
 */
#include "DomainLogic/DicomRecords/ExportLevel.h"

#include "KorUtils/Files/FileUrl.h"

#include <QSet>

ExportLevel ExportLevel::series(QList<std::shared_ptr<const SeriesProtocol>> series)
{
    ExportLevel level;
    level.m_kind = Kind::series;
    level.m_series = std::move(series);
    return level;
}

ExportLevel ExportLevel::studies(QList<std::shared_ptr<const StudyProtocol>> studies)
{
    ExportLevel level;
    level.m_kind = Kind::studies;
    level.m_studies = std::move(studies);
    return level;
}

// Uids without a value are skipped: studies with uids "1.2" and "1.3" give "studies1.2-1.3", and
// an empty list gives just "studies". Any kind other than studies takes the series branch.
QString ExportLevel::id() const
{
    QStringList uids;
    if (m_kind == Kind::studies) {
        for (const auto& study : m_studies) {
            if (const std::optional<QString> uid = study->studyUID())
                uids << *uid;
        }
        return QStringLiteral("studies") + uids.join(QLatin1Char('-'));
    }
    for (const auto& one : m_series) {
        if (const std::optional<QString> uid = one->seriesUID())
            uids << *uid;
    }
    return QStringLiteral("series") + uids.join(QLatin1Char('-'));
}

// A record without a name still takes its place as "", e.g. "Head, , Chest".
QString ExportLevel::name() const
{
    QStringList names;
    if (m_kind == Kind::studies) {
        for (const auto& study : m_studies)
            names << study->name().value_or(QString());
    } else {
        for (const auto& one : m_series)
            names << one->name().value_or(QString());
    }
    return names.join(QStringLiteral(", "));
}

// Taken from the first entry only; for series it goes through that series' study. It is null for
// an empty list or for a series without a study.
std::shared_ptr<const PatientProtocol> ExportLevel::patient() const
{
    if (m_kind == Kind::studies)
        return m_studies.isEmpty() ? nullptr : m_studies.first()->patient();
    if (m_series.isEmpty())
        return nullptr;
    const std::shared_ptr<const StudyProtocol> study = m_series.first()->study();
    return study ? study->patient() : nullptr;
}

// Studies contribute all of their series' images. Each series contributes its images only if every
// record in it is an image.
QList<std::shared_ptr<const DicomImageProtocol>> ExportLevel::images() const
{
    QList<std::shared_ptr<const DicomImageProtocol>> all;
    if (m_kind == Kind::studies) {
        for (const auto& study : m_studies) {
            for (const auto& seriesImages : study->seriesImages())
                all << seriesImages;
        }
        return all;
    }
    for (const auto& one : m_series) {
        const std::optional<QList<std::shared_ptr<const DicomRecord>>> records = one->images();
        // A series whose images are unknown adds nothing.
        if (!records)
            continue;
        QList<std::shared_ptr<const DicomImageProtocol>> seriesImages;
        bool allImages = true;
        // One record that is not an image drops the whole series, e.g. three records with one
        // non-image add none.
        for (const auto& record : *records) {
            auto image = std::dynamic_pointer_cast<const DicomImageProtocol>(record);
            if (!image) {
                allImages = false;
                break;
            }
            seriesImages << image;
        }
        if (allImages)
            all << seriesImages;
    }
    return all;
}

// With no folder, nothing is listed.
QStringList ExportLevel::uniqFiles(const std::optional<QString>& folder) const
{
    if (!folder)
        return {};
    QStringList files;
    QSet<QString> seen;
    for (const auto& image : images()) {
        const std::optional<QString> name = image->fileName();
        // Deduplicated by file name: the first image with a name wins, and order follows images().
        if (!name || seen.contains(*name))
            continue;
        // Marked as seen before the path lookup, so a name that resolves to no path inside the
        // folder is skipped and not retried for later images.
        seen.insert(*name);
        if (const std::optional<QString> path = FileUrl::fileInside(*folder, *name))
            files << *path;
    }
    return files;
}

DicomLevel DicomLevel::patient(std::shared_ptr<const PatientProtocol> patient)
{
    DicomLevel level;
    level.m_patient = std::move(patient);
    return level;
}

DicomLevel DicomLevel::study(std::shared_ptr<const StudyProtocol> study)
{
    DicomLevel level;
    level.m_study = std::move(study);
    return level;
}

DicomLevel DicomLevel::series(std::shared_ptr<const SeriesProtocol> series)
{
    DicomLevel level;
    level.m_series = std::move(series);
    return level;
}

// Checked in the order patient, study, series; each factory sets only one of them.
QString DicomLevel::name() const
{
    if (m_patient)
        return m_patient->name();
    if (m_study)
        return m_study->studyName().value_or(QString());
    // A level with nothing set, or with a record that has no name, gives "".
    return m_series ? m_series->name().value_or(QString()) : QString();
}

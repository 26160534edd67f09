// Recording one parsed file as study, series and images.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/LocalStorageArea.h"
#include "BrivelGateway/LocalStore/SqlValues.h"

#include <QFileInfo>

#include <SQLiteCpp/Statement.h>

#include <algorithm>

namespace {

// Counts beyond these come only from damaged or hostile files; each frame becomes a record.
constexpr qint64 maximumFrames = 100000;
constexpr qint64 maximumSeries = 1000;

std::optional<qint64> findKey(SQLite::Statement& query)
{
    std::optional<qint64> key;
    if (query.executeStep())
        key = query.getColumn(0).getInt64();
    query.reset();
    query.clearBindings();
    return key;
}

void bindFloats(SQLite::Statement& statement, const char* name, const std::optional<QList<float>>& values)
{
    if (!values) {
        statement.bind(name);
        return;
    }
    const QByteArray bytes(reinterpret_cast<const char*>(values->constData()), values->size() * qsizetype(sizeof(float)));
    statement.bind(name, bytes.constData(), static_cast<int>(bytes.size()));
}

void bindText(SQLite::Statement& statement, const char* name, const QString& value)
{
    statement.bind(name, value.toStdString());
}

template <typename T>
void bindOptional(SQLite::Statement& statement, const char* name, const std::optional<T>& value)
{
    SqlValues::bind(statement, statement.getIndex(name), value);
}

void bindInteger(SQLite::Statement& statement, const char* name, qint64 value)
{
    statement.bind(name, static_cast<int64_t>(value));
}

// One row's statements, prepared once per file.
struct Statements {
    explicit Statements(SQLite::Database& database) : database(database) {}

    SQLite::Database& database;
    SQLite::Statement findSeries{database, "SELECT pk FROM Series WHERE study = ? AND seriesInstanceUID = ? LIMIT 1"};
    SQLite::Statement insertSeries{database, "INSERT INTO Series (study, syncState) VALUES (?, 0)"};
    SQLite::Statement fillSeries{database, R"sql(
        UPDATE Series SET createDate = :createDate, seriesInstanceUID = :seriesKey,
            originalSeriesInstanceUID = :seriesInstanceUID, name = :name, modality = :modality,
            seriesNumber = :seriesNumber, seriesDICOMUID = :seriesDICOMUID, seriesSOPClassUID = :sopClassUID,
            numberOfFrames = :numberOfFrames, windowWidth = :windowWidth, windowLevel = :windowLevel
        WHERE pk = :pk)sql"};
    SQLite::Statement findImage{
        database, "SELECT pk, pathString FROM DicomImage WHERE series = ? AND sopInstanceUID = ? AND frameID = ? LIMIT 1"};
    SQLite::Statement insertImage{database, "INSERT INTO DicomImage (series, syncState) VALUES (?, 0)"};
    // An instance received again is offered to the cloud at once, also after the cloud refused it.
    SQLite::Statement fillImage{database, R"sql(
        UPDATE DicomImage SET createDate = :createDate, date = :date, frameID = :frameID,
            instanceNumber = :instanceNumber, pathString = :pathString, fileType = :fileType,
            fileExtension = :fileExtension, height = :height, width = :width, numberOfFrames = :numberOfFrames,
            numberOfSeries = :numberOfSeries, seriesInstanceUID = :seriesKey, sopInstanceUID = :imageKey,
            orientation = :orientation, origin = :origin, sliceLocation = coalesce(:sliceLocation, sliceLocation),
            comment = :comment, modality = :modality, originalSopInstanceUID = :sopInstanceUID,
            uploadRefusals = 0, retryNotBefore = NULL
        WHERE pk = :pk)sql"};
    SQLite::Statement resetImage{database, "UPDATE DicomImage SET syncState = 0, uploadDate = NULL WHERE pk = ?"};
};

qint64 recordStudy(SQLite::Database& database, const ParsedDicomFile& file, const QDateTime& now)
{
    SQLite::Statement findStudy(database, "SELECT pk FROM Study WHERE studyInstanceUID = ? LIMIT 1");
    findStudy.bind(1, file.studyID.value_or(QString()).toStdString());
    std::optional<qint64> studyKey = findKey(findStudy);
    if (!studyKey) {
        database.exec("INSERT INTO Study (syncState) VALUES (0)");
        studyKey = database.getLastInsertRowid();
    }
    SQLite::Statement fill(database, R"sql(
        UPDATE Study SET createDate = :createDate, name = :name, modality = :modality, id = :id,
            studyInstanceUID = :studyInstanceUID, acquisitionDate = :acquisitionDate, studyName = :studyName,
            referringPhysician = :referringPhysician, performingPhysician = :performingPhysician,
            institutionName = :institutionName, accessionNumber = :accessionNumber, hasDICOM = :hasDICOM
        WHERE pk = :pk)sql");
    bindOptional(fill, ":createDate", std::optional(now));
    bindOptional(fill, ":name", file.patientName);
    bindOptional(fill, ":modality", file.modality);
    bindOptional(fill, ":id", file.studyNumber);
    bindOptional(fill, ":studyInstanceUID", file.studyID);
    bindOptional(fill, ":acquisitionDate", file.studyDate);
    bindOptional(fill, ":studyName", file.studyDescription);
    bindOptional(fill, ":referringPhysician", file.referringPhysiciansName);
    bindOptional(fill, ":performingPhysician", file.performingPhysiciansName);
    bindOptional(fill, ":institutionName", file.institutionName);
    bindOptional(fill, ":accessionNumber", file.accessionNumber);
    fill.bind(":hasDICOM", file.hasDICOM ? 1 : 0);
    bindInteger(fill, ":pk", *studyKey);
    fill.exec();
    return *studyKey;
}

qint64 recordSeries(Statements& statements, const ParsedDicomFile& file, qint64 studyKey, const QString& seriesKey,
                    qint64 frameCount, const QDateTime& now)
{
    SQLite::Statement& find = statements.findSeries;
    find.bind(1, static_cast<int64_t>(studyKey));
    find.bind(2, seriesKey.toStdString());
    std::optional<qint64> seriesRow = findKey(find);
    if (!seriesRow) {
        statements.insertSeries.bind(1, static_cast<int64_t>(studyKey));
        statements.insertSeries.exec();
        statements.insertSeries.reset();
        seriesRow = statements.database.getLastInsertRowid();
    }
    SQLite::Statement& fill = statements.fillSeries;
    bindOptional(fill, ":createDate", std::optional(now));
    bindText(fill, ":seriesKey", seriesKey);
    bindText(fill, ":seriesInstanceUID", file.seriesInstanceUID);
    bindText(fill, ":name", file.seriesDescription);
    bindOptional(fill, ":modality", file.modality);
    bindInteger(fill, ":seriesNumber", file.seriesNumber);
    bindOptional(fill, ":seriesDICOMUID", file.seriesDICOMUID);
    bindOptional(fill, ":sopClassUID", file.sopClassUID);
    bindInteger(fill, ":numberOfFrames", frameCount);
    bindOptional(fill, ":windowWidth", file.windowWidth);
    bindOptional(fill, ":windowLevel", file.windowCenter);
    bindInteger(fill, ":pk", *seriesRow);
    fill.exec();
    fill.reset();
    return *seriesRow;
}

} // namespace

std::optional<ImportedFileRecord> DicomDB::storeDicomElements(const ParsedDicomFile& file)
{
    if (file.patientUID.isEmpty())
        return std::nullopt;

    ImportedFileRecord record;
    record.patientUID = file.patientUID;
    record.studyID = file.studyID.value_or(QString());
    const qint64 seriesCount = std::clamp<qint64>(file.numberOfSeries, 1, maximumSeries);
    // A count beyond what the pixel data holds is capped to it; a file without pixel data keeps one record.
    const qint64 declaredFrames = std::min(file.numberOfFrames, file.framesInPixelData.value_or(maximumFrames));
    const qint64 frameCount = std::clamp<qint64>(declaredFrames, 1, maximumFrames);
    const QString relativePath = m_storage.recordedPath(file.filePath);
    const QString fileExtension = QFileInfo(relativePath).suffix();
    // The location as the file's float, like the files' own value.
    const std::optional<double> sliceLocation =
        file.sliceLocation ? std::optional(static_cast<double>(static_cast<float>(*file.sliceLocation))) : std::nullopt;
    const QDateTime now = QDateTime::currentDateTimeUtc();

    const QSet<QString> replacedPaths = write([&](SQLite::Database& database) {
        QSet<QString> replaced;
        const qint64 studyKey = recordStudy(database, file, now);
        Statements statements(database);
        QSet<qint64> touchedSeries;
        for (qint64 seriesIndex = 0; seriesIndex < seriesCount; ++seriesIndex) {
            const QString seriesKey = file.seriesID + QString::number(seriesIndex);
            record.seriesIDs << seriesKey;
            const qint64 seriesRow = recordSeries(statements, file, studyKey, seriesKey, frameCount, now);
            touchedSeries.insert(seriesRow);

            const QString imageKey = file.sopUID + QString::number(seriesIndex);
            for (qint64 frame = 0; frame < frameCount; ++frame) {
                SQLite::Statement& find = statements.findImage;
                find.bind(1, static_cast<int64_t>(seriesRow));
                find.bind(2, imageKey.toStdString());
                find.bind(3, static_cast<int64_t>(frame));
                std::optional<qint64> imageRow;
                QString previousPath;
                if (find.executeStep()) {
                    imageRow = find.getColumn(0).getInt64();
                    previousPath = SqlValues::text(find.getColumn(1)).value_or(QString()).trimmed();
                }
                find.reset();
                find.clearBindings();
                const bool inserted = !imageRow;
                if (inserted) {
                    statements.insertImage.bind(1, static_cast<int64_t>(seriesRow));
                    statements.insertImage.exec();
                    statements.insertImage.reset();
                    imageRow = database.getLastInsertRowid();
                }
                SQLite::Statement& fill = statements.fillImage;
                bindOptional(fill, ":createDate", std::optional(now));
                bindOptional(fill, ":date", file.studyDate);
                bindInteger(fill, ":frameID", frame);
                bindInteger(fill, ":instanceNumber", file.imageID + frame);
                bindText(fill, ":pathString", relativePath);
                bindOptional(fill, ":fileType", file.fileType);
                bindText(fill, ":fileExtension", fileExtension);
                bindInteger(fill, ":height", file.height);
                bindInteger(fill, ":width", file.width);
                bindInteger(fill, ":numberOfFrames", frameCount);
                bindInteger(fill, ":numberOfSeries", seriesCount);
                bindText(fill, ":seriesKey", seriesKey);
                bindText(fill, ":imageKey", imageKey);
                bindFloats(fill, ":orientation", file.orientation);
                bindFloats(fill, ":origin", file.origin);
                bindOptional(fill, ":sliceLocation", sliceLocation);
                bindOptional(fill, ":comment", file.imageComments);
                bindOptional(fill, ":modality", file.modality);
                bindText(fill, ":sopInstanceUID", file.sopUID);   // the key has the series index appended
                bindInteger(fill, ":pk", *imageRow);
                fill.exec();
                fill.reset();
                // A copy stored under a new place is a new file to upload.
                if (!inserted && previousPath != relativePath.trimmed()) {
                    statements.resetImage.bind(1, static_cast<int64_t>(*imageRow));
                    statements.resetImage.exec();
                    statements.resetImage.reset();
                    if (!previousPath.isEmpty())
                        replaced.insert(previousPath);
                }
            }
        }
        refreshSyncStates(database, touchedSeries, {studyKey});
        return replaced;
    });
    removeFilesLeftBehind(replacedPaths);
    return record;
}

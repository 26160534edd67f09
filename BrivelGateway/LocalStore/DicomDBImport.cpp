// Recording one parsed file as study, series and images.
#include "BrivelGateway/LocalStore/DicomDB.h"

#include "BrivelGateway/LocalStore/DicomElementValues.h"
#include "BrivelGateway/LocalStore/SqlValues.h"
#include "KorUtils/Log.h"

#include <QFileInfo>

#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>

#include <algorithm>

using namespace DicomElementValues;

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

QByteArray floatBytes(const QList<float>& values)
{
    return QByteArray(reinterpret_cast<const char*>(values.constData()), values.size() * qsizetype(sizeof(float)));
}

void bindFloats(SQLite::Statement& statement, int index, const std::optional<QList<float>>& values)
{
    if (!values) {
        statement.bind(index);
        return;
    }
    const QByteArray bytes = floatBytes(*values);
    statement.bind(index, bytes.constData(), static_cast<int>(bytes.size()));
}

QString relativePathOf(const QString& filePath, const QString& storageRoot)
{
    // Inside the storage folder only with the separator: "…/Orlun Data2/x" is not inside "…/Orlun Data".
    if (filePath.startsWith(storageRoot + QLatin1Char('/'))) {
        QString relative = filePath.mid(storageRoot.size());
        while (relative.startsWith(QLatin1Char('/')))
            relative.remove(0, 1);
        while (relative.endsWith(QLatin1Char('/')))
            relative.chop(1);
        return relative;
    }
    return QFileInfo(filePath).fileName();
}

} // namespace

std::optional<ImportedFileRecord> DicomDB::storeDicomElements(const QVariantMap& elements)
{
    const std::optional<QString> patientUID = string(elements, QStringLiteral("patientUID"));
    if (!patientUID || patientUID->isEmpty())
        return std::nullopt;

    ImportedFileRecord record;
    record.patientUID = *patientUID;
    record.studyID = string(elements, QStringLiteral("studyID")).value_or(QString());
    const qint64 seriesCount = std::clamp<qint64>(integer(elements, QStringLiteral("numberOfSeries"), 1), 1, maximumSeries);
    const qint64 frameCount = std::clamp<qint64>(integer(elements, QStringLiteral("numberOfFrames"), 1), 1, maximumFrames);
    const QString seriesID = string(elements, QStringLiteral("seriesID")).value_or(QString());
    const QString sopUID = string(elements, QStringLiteral("SOPUID")).value_or(QString());
    const QString relativePath =
        relativePathOf(string(elements, QStringLiteral("filePath")).value_or(QString()), storageRootURL());
    const QString fileExtension = QFileInfo(relativePath).suffix();

    const std::optional<QString> modality = string(elements, QStringLiteral("modality"));
    const std::optional<QDateTime> studyDate = date(elements, QStringLiteral("studyDate"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QSet<QString> replacedPaths;

    const bool saved = perform([&](SQLite::Database& database) {
        try {
            SQLite::Transaction transaction(database);

            SQLite::Statement findStudy(database, "SELECT pk FROM Study WHERE studyInstanceUID = ? LIMIT 1");
            findStudy.bind(1, record.studyID.toStdString());
            std::optional<qint64> studyKey = findKey(findStudy);
            if (!studyKey) {
                database.exec("INSERT INTO Study (syncState) VALUES (0)");
                studyKey = database.getLastInsertRowid();
            }
            SQLite::Statement fillStudy(database, R"sql(
                UPDATE Study SET createDate = ?, name = ?, modality = ?, id = ?, studyInstanceUID = ?,
                    acquisitionDate = ?, studyName = ?, referringPhysician = ?, performingPhysician = ?,
                    institutionName = ?, accessionNumber = ?, hasDICOM = ?
                WHERE pk = ?)sql");
            SqlValues::bind(fillStudy, 1, std::optional(now));
            SqlValues::bind(fillStudy, 2, string(elements, QStringLiteral("patientName")));
            SqlValues::bind(fillStudy, 3, modality);
            SqlValues::bind(fillStudy, 4, string(elements, QStringLiteral("studyNumber")));
            SqlValues::bind(fillStudy, 5, string(elements, QStringLiteral("studyID")));
            SqlValues::bind(fillStudy, 6, studyDate);
            SqlValues::bind(fillStudy, 7, string(elements, QStringLiteral("studyDescription")));
            SqlValues::bind(fillStudy, 8, string(elements, QStringLiteral("referringPhysiciansName")));
            SqlValues::bind(fillStudy, 9, string(elements, QStringLiteral("performingPhysiciansName")));
            SqlValues::bind(fillStudy, 10, string(elements, QStringLiteral("institutionName")));
            SqlValues::bind(fillStudy, 11, string(elements, QStringLiteral("accessionNumber")));
            fillStudy.bind(12, boolean(elements, QStringLiteral("hasDICOM")).value_or(false) ? 1 : 0);
            fillStudy.bind(13, static_cast<int64_t>(*studyKey));
            fillStudy.exec();

            SQLite::Statement findSeries(database,
                                         "SELECT pk FROM Series WHERE study = ? AND seriesInstanceUID = ? LIMIT 1");
            SQLite::Statement insertSeries(database, "INSERT INTO Series (study, syncState) VALUES (?, 0)");
            SQLite::Statement fillSeries(database, R"sql(
                UPDATE Series SET createDate = ?, seriesInstanceUID = ?, originalSeriesInstanceUID = ?, name = ?,
                    modality = ?, seriesNumber = ?, seriesDICOMUID = ?, seriesSOPClassUID = ?, numberOfFrames = ?,
                    windowWidth = ?, windowLevel = ?
                WHERE pk = ?)sql");
            SQLite::Statement findImage(
                database, "SELECT pk, pathString FROM DicomImage WHERE series = ? AND sopInstanceUID = ? AND frameID = ? LIMIT 1");
            SQLite::Statement insertImage(database, "INSERT INTO DicomImage (series, syncState) VALUES (?, 0)");
            SQLite::Statement fillImage(database, R"sql(
                UPDATE DicomImage SET createDate = ?, date = ?, frameID = ?, instanceNumber = ?, pathString = ?,
                    fileType = ?, fileExtension = ?, height = ?, width = ?, numberOfFrames = ?, numberOfSeries = ?,
                    seriesInstanceUID = ?, sopInstanceUID = ?, orientation = ?, origin = ?,
                    sliceLocation = coalesce(?, sliceLocation), comment = ?, modality = ?, originalSopInstanceUID = ?
                WHERE pk = ?)sql");
            SQLite::Statement resetImage(database, "UPDATE DicomImage SET syncState = 0, uploadDate = NULL WHERE pk = ?");

            QSet<qint64> touchedSeries;
            for (qint64 seriesIndex = 0; seriesIndex < seriesCount; ++seriesIndex) {
                const QString seriesKey = seriesID + QString::number(seriesIndex);
                record.seriesIDs << seriesKey;
                findSeries.bind(1, static_cast<int64_t>(*studyKey));
                findSeries.bind(2, seriesKey.toStdString());
                std::optional<qint64> seriesRow = findKey(findSeries);
                if (!seriesRow) {
                    insertSeries.bind(1, static_cast<int64_t>(*studyKey));
                    insertSeries.exec();
                    insertSeries.reset();
                    seriesRow = database.getLastInsertRowid();
                }
                touchedSeries.insert(*seriesRow);
                SqlValues::bind(fillSeries, 1, std::optional(now));
                fillSeries.bind(2, seriesKey.toStdString());
                fillSeries.bind(3, string(elements, QStringLiteral("seriesInstanceUID")).value_or(QString()).toStdString());
                fillSeries.bind(4, string(elements, QStringLiteral("seriesDescription")).value_or(QString()).toStdString());
                SqlValues::bind(fillSeries, 5, modality);
                fillSeries.bind(6, static_cast<int64_t>(integer(elements, QStringLiteral("seriesNumber"), 0)));
                SqlValues::bind(fillSeries, 7, string(elements, QStringLiteral("seriesDICOMUID")));
                SqlValues::bind(fillSeries, 8, string(elements, QStringLiteral("SOPClassUID")));
                fillSeries.bind(9, static_cast<int64_t>(frameCount));
                SqlValues::bind(fillSeries, 10, number(elements, QStringLiteral("WindowWidth")));
                SqlValues::bind(fillSeries, 11, number(elements, QStringLiteral("WindowCenter")));
                fillSeries.bind(12, static_cast<int64_t>(*seriesRow));
                fillSeries.exec();
                fillSeries.reset();

                const QString imageKey = sopUID + QString::number(seriesIndex);
                for (qint64 frame = 0; frame < frameCount; ++frame) {
                    findImage.bind(1, static_cast<int64_t>(*seriesRow));
                    findImage.bind(2, imageKey.toStdString());
                    findImage.bind(3, static_cast<int64_t>(frame));
                    std::optional<qint64> imageRow;
                    QString previousPath;
                    if (findImage.executeStep()) {
                        imageRow = findImage.getColumn(0).getInt64();
                        previousPath = SqlValues::text(findImage.getColumn(1)).value_or(QString()).trimmed();
                    }
                    findImage.reset();
                    findImage.clearBindings();
                    const bool inserted = !imageRow;
                    if (inserted) {
                        insertImage.bind(1, static_cast<int64_t>(*seriesRow));
                        insertImage.exec();
                        insertImage.reset();
                        imageRow = database.getLastInsertRowid();
                    }
                    SqlValues::bind(fillImage, 1, std::optional(now));
                    SqlValues::bind(fillImage, 2, studyDate);
                    fillImage.bind(3, static_cast<int64_t>(frame));
                    fillImage.bind(4, static_cast<int64_t>(integer(elements, QStringLiteral("imageID"), 0) + frame));
                    fillImage.bind(5, relativePath.toStdString());
                    SqlValues::bind(fillImage, 6, string(elements, QStringLiteral("fileType")));
                    fillImage.bind(7, fileExtension.toStdString());
                    fillImage.bind(8, static_cast<int64_t>(integer(elements, QStringLiteral("height"), 0)));
                    fillImage.bind(9, static_cast<int64_t>(integer(elements, QStringLiteral("width"), 0)));
                    fillImage.bind(10, static_cast<int64_t>(frameCount));
                    fillImage.bind(11, static_cast<int64_t>(seriesCount));
                    fillImage.bind(12, (seriesID + QString::number(seriesIndex)).toStdString());
                    fillImage.bind(13, imageKey.toStdString());
                    bindFloats(fillImage, 14, floats(elements, QStringLiteral("orientation")));
                    bindFloats(fillImage, 15, floats(elements, QStringLiteral("origin")));
                    const QVariant slice = elements.value(QStringLiteral("sliceLocation"));
                    if (slice.typeId() == QMetaType::Double)
                        fillImage.bind(16, static_cast<double>(static_cast<float>(slice.toDouble())));
                    else
                        fillImage.bind(16);
                    SqlValues::bind(fillImage, 17, string(elements, QStringLiteral("ImageComments")));
                    SqlValues::bind(fillImage, 18, modality);
                    fillImage.bind(19, sopUID.toStdString());   // the key has the series index appended
                    fillImage.bind(20, static_cast<int64_t>(*imageRow));
                    fillImage.exec();
                    fillImage.reset();
                    // A copy stored under a new place is a new file to upload.
                    if (!inserted && previousPath != relativePath.trimmed()) {
                        resetImage.bind(1, static_cast<int64_t>(*imageRow));
                        resetImage.exec();
                        resetImage.reset();
                        if (!previousPath.isEmpty())
                            replacedPaths.insert(previousPath);
                    }
                }
            }
            refreshSyncStates(database, touchedSeries, {*studyKey});
            transaction.commit();
            return true;
        } catch (const std::exception& error) {
            Log::error(error);
            return false;   // the transaction rolls back as it goes out of scope
        }
    });
    if (!saved)
        return std::nullopt;
    removeUnreferencedFiles(replacedPaths);
    return record;
}

#include "BrivelGateway/LocalStore/DicomDBSchema.h"

#include "KorUtils/Database/SqliteTransaction.h"

#include <SQLiteCpp/Database.h>

namespace DicomDBSchema {

namespace {

// Dates are seconds since 1970 as REAL; sync states the small integers of SyncState, NULL when never set.
const char* const versionOne = R"sql(
CREATE TABLE Study (
    pk INTEGER PRIMARY KEY,
    accessionNumber TEXT,
    acquisitionDate REAL,
    createDate REAL,
    hasDICOM INTEGER,
    id TEXT,
    institutionName TEXT,
    modality TEXT,
    name TEXT,
    performingPhysician TEXT,
    referringPhysician TEXT,
    studyInstanceUID TEXT,
    studyName TEXT,
    syncState INTEGER
);
CREATE INDEX StudyByInstanceUID ON Study(studyInstanceUID);

CREATE TABLE Series (
    pk INTEGER PRIMARY KEY,
    study INTEGER NOT NULL REFERENCES Study(pk) ON DELETE CASCADE,
    createDate REAL,
    modality TEXT,
    name TEXT,
    numberOfFrames INTEGER,
    originalSeriesInstanceUID TEXT,
    seriesDICOMUID TEXT,
    seriesInstanceUID TEXT,
    seriesNumber INTEGER,
    seriesSOPClassUID TEXT,
    syncState INTEGER,
    windowLevel REAL,
    windowWidth REAL
);
CREATE INDEX SeriesByStudyAndKey ON Series(study, seriesInstanceUID);

CREATE TABLE DicomImage (
    pk INTEGER PRIMARY KEY,
    series INTEGER NOT NULL REFERENCES Series(pk) ON DELETE CASCADE,
    comment TEXT,
    createDate REAL,
    date REAL,
    fileExtension TEXT,
    fileType TEXT,
    frameID INTEGER,
    height INTEGER,
    instanceNumber INTEGER,
    modality TEXT,
    numberOfFrames INTEGER,
    numberOfSeries INTEGER,
    orientation BLOB,
    origin BLOB,
    pathString TEXT,
    seriesInstanceUID TEXT,
    sliceLocation REAL,
    sopInstanceUID TEXT,
    syncState INTEGER,
    uploadDate REAL,
    width INTEGER
);
CREATE INDEX ImageBySeriesKeyAndFrame ON DicomImage(series, sopInstanceUID, frameID);
CREATE INDEX ImageWaitingByAge ON DicomImage(createDate, pk) WHERE syncState IS NULL OR syncState IN (0, 3);
CREATE INDEX ImageFailedByAge ON DicomImage(createDate, pk) WHERE syncState = 2;
CREATE INDEX ImageInProgress ON DicomImage(syncState) WHERE syncState = 3;
CREATE INDEX ImageSyncedByUploadDate ON DicomImage(uploadDate) WHERE syncState = 1;
CREATE INDEX ImageByPath ON DicomImage(pathString);
CREATE INDEX ImageByCreateDate ON DicomImage(createDate);
CREATE INDEX ImageByUploadDate ON DicomImage(uploadDate);
)sql";

// The SOP Instance UID as the file carries it, which the cloud's STOW replies name; sopInstanceUID is
// the image key, which has the series index appended.
const char* const versionTwo = R"sql(
ALTER TABLE DicomImage ADD COLUMN originalSopInstanceUID TEXT;
)sql";

// Refusals of an image's content by the cloud, in a row, and the time before which the image is not
// offered again. UploadAccount holds, as a keyed digest, the account those refusals were counted for.
const char* const versionThree = R"sql(
ALTER TABLE DicomImage ADD COLUMN uploadRefusals INTEGER NOT NULL DEFAULT 0;
ALTER TABLE DicomImage ADD COLUMN retryNotBefore REAL;
CREATE TABLE UploadAccount (
    pk INTEGER PRIMARY KEY CHECK (pk = 1),
    salt BLOB NOT NULL,
    digest BLOB NOT NULL
);
)sql";

// The study's Patient ID (0010,0020); id holds the Study ID (0020,0010). NULL for studies recorded before.
const char* const versionFour = R"sql(
ALTER TABLE Study ADD COLUMN patientID TEXT;
)sql";

// The states of a parent's children, looked up without reading every child: a series' or study's
// state follows each upload's change at the same cost whatever the number of its images.
const char* const versionFive = R"sql(
CREATE INDEX ImageBySeriesAndState ON DicomImage(series, syncState);
CREATE INDEX SeriesByStudyAndState ON Series(study, syncState);
)sql";

// The first end of a refusal's delay, found among the refused images alone: asked after every upload
// run, which every received image starts.
const char* const versionSix = R"sql(
CREATE INDEX ImageByRetryNotBefore ON DicomImage(retryNotBefore) WHERE retryNotBefore IS NOT NULL;
)sql";

} // namespace

bool needsMigration(SQLite::Database& database)
{
    return database.execAndGet("PRAGMA user_version").getInt() < currentVersion;
}

void migrate(SQLite::Database& database)
{
    const int version = database.execAndGet("PRAGMA user_version").getInt();
    if (version >= currentVersion)
        return;
    SqliteTransaction::run(database, [&] {
        if (version < 1)
            database.exec(versionOne);
        if (version < 2)
            database.exec(versionTwo);
        if (version < 3)
            database.exec(versionThree);
        if (version < 4)
            database.exec(versionFour);
        if (version < 5)
            database.exec(versionFive);
        if (version < 6)
            database.exec(versionSix);
        database.exec("PRAGMA user_version = " + std::to_string(currentVersion));
    });
}

} // namespace DicomDBSchema

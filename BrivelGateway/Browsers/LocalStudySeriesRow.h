#pragma once

#include <QString>
#include <QtGlobal>

struct LocalSeriesSnapshot;

// One stored series of a study as the series sheet shows it, identified by id.
struct LocalStudySeriesRow {
    // The fields the table sorts by.
    enum class Field { seriesNumberSort, seriesDescription, modality, syncStateSortKey, imageCount, seriesInstanceUID };

    QString id;   // the store's identifier of the series
    QString seriesInstanceUID;
    qint64 seriesNumberSort = 0;     // the series number, 0 for a negative one
    QString seriesNumberDisplay;     // the number from 1 up, "--" otherwise
    QString seriesDescription;
    QString modality;
    qint64 syncStateSortKey = 0;
    QString syncStateDisplay;
    qint64 imageCount = 0;
    bool operator==(const LocalStudySeriesRow&) const = default;

    static LocalStudySeriesRow fromSnapshot(const LocalSeriesSnapshot& snapshot);

    // What a search looks in: number, description, modality, sync state and series UID, joined with
    // one space and lower-cased.
    QString searchText() const;
    static bool isText(Field field);
    QString text(Field field) const;
    double number(Field field) const;
};

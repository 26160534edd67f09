#pragma once

#include <QString>

// A value copy of a stored series for the local browser.
struct LocalSeriesSnapshot {
    QString id;   // the series key, or the record's local id when it has none
    QString seriesInstanceUID;
    qint64 seriesNumber = 0;
    QString seriesDescription;
    QString modality;
    qint16 syncState = 0;
    qint64 imageCount = 0;
    bool operator==(const LocalSeriesSnapshot&) const = default;
};

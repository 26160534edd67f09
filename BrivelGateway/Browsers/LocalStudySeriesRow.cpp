/*
 * Turns a stored series snapshot into the row the series sheet shows, keeping display texts and
 * numeric sort keys side by side. The table then asks per field whether it sorts as text, and
 * reads either its text or its number.
 */
#include "BrivelGateway/Browsers/LocalStudySeriesRow.h"

#include "BrivelGateway/Browsers/LocalRowDisplay.h"
#include "BrivelGateway/LocalStore/LocalSeriesSnapshot.h"

#include <QStringList>

LocalStudySeriesRow LocalStudySeriesRow::fromSnapshot(const LocalSeriesSnapshot& snapshot)
{
    LocalStudySeriesRow row;
    row.id = snapshot.id;
    row.seriesInstanceUID = LocalRowDisplay::text(snapshot.seriesInstanceUID);
    row.seriesNumberSort = LocalRowDisplay::count(snapshot.seriesNumber);
    // Numbers below 1 show the missing-value text, while the sort key still comes from
    // LocalRowDisplay::count; series 5 shows "5", series 0 shows the missing text.
    row.seriesNumberDisplay = snapshot.seriesNumber >= 1 ? QString::number(snapshot.seriesNumber) : LocalRowDisplay::missingText;
    row.seriesDescription = LocalRowDisplay::text(snapshot.seriesDescription);
    row.modality = LocalRowDisplay::text(snapshot.modality);
    // The raw sync state is the sort key, so the Synced State column orders by the state's value,
    // not by its display text.
    row.syncStateSortKey = snapshot.syncState;
    row.syncStateDisplay = LocalRowDisplay::syncState(snapshot.syncState);
    row.imageCount = LocalRowDisplay::count(snapshot.imageCount);
    return row;
}

QString LocalStudySeriesRow::searchText() const
{
    return QStringList{seriesNumberDisplay, seriesDescription, modality, syncStateDisplay, seriesInstanceUID}
        .join(QLatin1Char(' '))
        .toLower();
}

bool LocalStudySeriesRow::isText(Field field)
{
    switch (field) {
    case Field::seriesDescription:
    case Field::modality:
    case Field::seriesInstanceUID:
        return true;
    case Field::seriesNumberSort:
    case Field::syncStateSortKey:
    case Field::imageCount:
        return false;
    }
    // Reached only for a value outside the enumeration, which then counts as numeric.
    return false;
}

QString LocalStudySeriesRow::text(Field field) const
{
    switch (field) {
    case Field::seriesDescription:
        return seriesDescription;
    case Field::modality:
        return modality;
    case Field::seriesInstanceUID:
        return seriesInstanceUID;
    case Field::seriesNumberSort:
    case Field::syncStateSortKey:
    case Field::imageCount:
        break;
    }
    // Numeric fields give an empty string here, and text fields give 0 from number(); callers
    // choose between the two by isText().
    return {};
}

double LocalStudySeriesRow::number(Field field) const
{
    switch (field) {
    case Field::seriesNumberSort:
        return double(seriesNumberSort);
    case Field::syncStateSortKey:
        return double(syncStateSortKey);
    case Field::imageCount:
        return double(imageCount);
    case Field::seriesDescription:
    case Field::modality:
    case Field::seriesInstanceUID:
        break;
    }
    return 0;
}

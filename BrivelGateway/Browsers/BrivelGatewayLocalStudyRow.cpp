/*
 * Converts a stored study snapshot into the text and sort values of one local studies table row,
 * and answers by Field which values are text and which are numbers. fromSnapshot() passes every
 * text through LocalRowDisplay. text() returns an empty string for number fields and number()
 * returns 0 for text fields, so callers pick one with isText().
 */
#include "BrivelGateway/Browsers/BrivelGatewayLocalStudyRow.h"

#include "BrivelGateway/Browsers/LocalRowDisplay.h"
#include "BrivelGateway/LocalStore/LocalStudySnapshot.h"
#include "KorUtils/Formatting/PersonNameText.h"

#include <limits>

BrivelGatewayLocalStudyRow BrivelGatewayLocalStudyRow::fromSnapshot(const LocalStudySnapshot& snapshot)
{
    BrivelGatewayLocalStudyRow row;
    row.id = snapshot.id;
    row.studyInstanceUID = LocalRowDisplay::text(snapshot.studyInstanceUID);
    row.patientName = LocalRowDisplay::text(PersonNameText::display(snapshot.patientName));
    row.patientID = LocalRowDisplay::text(snapshot.patientID);
    row.modality = LocalRowDisplay::text(snapshot.modality);
    // The raw sync state is kept as the sort key, so sorting follows its numeric order and not the
    // display text.
    row.syncStateSortKey = snapshot.syncState;
    row.syncStateDisplay = LocalRowDisplay::syncState(snapshot.syncState);
    row.studyDescription = LocalRowDisplay::text(snapshot.studyDescription);
    row.accessionNumber = LocalRowDisplay::text(snapshot.accessionNumber);
    if (snapshot.acquisitionDate && snapshot.acquisitionDate->isValid()) {
        // Milliseconds become fractional seconds; 1,700,000,000,500 ms gives 1,700,000,000.5.
        row.acquisitionDateSortKey = double(snapshot.acquisitionDate->toMSecsSinceEpoch()) / 1000.0;
        // The machine's wall-clock time, with digits whatever the user's locale.
        row.acquisitionDateDisplay = snapshot.acquisitionDate->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    } else {
        // A missing or invalid date gets the lowest double, so these rows come after every dated
        // row when sorting newest first and before them when sorting ascending.
        row.acquisitionDateSortKey = std::numeric_limits<double>::lowest();
        row.acquisitionDateDisplay = LocalRowDisplay::missingText;
    }
    row.imageCount = LocalRowDisplay::count(snapshot.imageCount);
    return row;
}

QString BrivelGatewayLocalStudyRow::searchText() const
{
    // The study UID is searched even though it has no sort Field; the date and the image count are
    // not searched.
    return QStringList{patientName, patientID, modality, syncStateDisplay, studyDescription, accessionNumber,
                       studyInstanceUID}
        .join(QLatin1Char(' '))
        .toLower();
}

bool BrivelGatewayLocalStudyRow::isText(Field field)
{
    switch (field) {
    case Field::patientName:
    case Field::patientID:
    case Field::modality:
    case Field::studyDescription:
    case Field::accessionNumber:
        return true;
    case Field::syncStateSortKey:
    case Field::acquisitionDateSortKey:
    case Field::imageCount:
        return false;
    }
    // Reached only for a value outside the enum's listed cases.
    return false;
}

QString BrivelGatewayLocalStudyRow::text(Field field) const
{
    switch (field) {
    case Field::patientName:
        return patientName;
    case Field::patientID:
        return patientID;
    case Field::modality:
        return modality;
    case Field::studyDescription:
        return studyDescription;
    case Field::accessionNumber:
        return accessionNumber;
    case Field::syncStateSortKey:
    case Field::acquisitionDateSortKey:
    case Field::imageCount:
        break;
    }
    return {};
}

double BrivelGatewayLocalStudyRow::number(Field field) const
{
    switch (field) {
    case Field::syncStateSortKey:
        return double(syncStateSortKey);
    case Field::acquisitionDateSortKey:
        return acquisitionDateSortKey;
    case Field::imageCount:
        return double(imageCount);
    case Field::patientName:
    case Field::patientID:
    case Field::modality:
    case Field::studyDescription:
    case Field::accessionNumber:
        break;
    }
    return 0;
}

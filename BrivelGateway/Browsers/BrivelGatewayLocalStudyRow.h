#pragma once

#include <QString>
#include <QtGlobal>

struct LocalStudySnapshot;

// One stored study as the local studies table shows it, identified by id.
struct BrivelGatewayLocalStudyRow {
    // The fields the table sorts by.
    enum class Field {
        patientName,
        patientID,
        modality,
        syncStateSortKey,
        studyDescription,
        accessionNumber,
        acquisitionDateSortKey,
        imageCount
    };

    QString id;   // the store's identifier of the study: the key of selection and deletion
    QString studyInstanceUID;
    QString patientName;
    QString patientID;
    QString modality;
    qint64 syncStateSortKey = 0;
    QString syncStateDisplay;
    QString studyDescription;
    QString accessionNumber;
    double acquisitionDateSortKey = 0;   // seconds since 1970 UTC; the lowest double without a date
    QString acquisitionDateDisplay;      // "yyyy-MM-dd HH:mm:ss" in local time, "--" without a date
    qint64 imageCount = 0;
    bool operator==(const BrivelGatewayLocalStudyRow&) const = default;

    static BrivelGatewayLocalStudyRow fromSnapshot(const LocalStudySnapshot& snapshot);

    // What a search looks in: patient name, patient ID, modality, sync state, description, accession
    // and study UID, joined with one space and lower-cased.
    QString searchText() const;
    static bool isText(Field field);
    // The display text of a text field; the value of a number field.
    QString text(Field field) const;
    double number(Field field) const;
};

#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <limits>
#include <utility>

// The display records of the cloud study and series tables, each built from one DICOM JSON object of
// a QIDO-RS reply, and the text helpers they share. Texts from a reply are trimmed and shown as "--"
// when nothing is left; what sorts by number or date keeps a raw field of its own.

// The text trimmed of white space and line breaks; "--" when nothing is left.
QString qidoDisplayText(const QString& text);
// A DICOM date in any spelling: its first eight digits and the same date as "yyyy-MM-dd"; ("", "--")
// when there are fewer than eight digits or they are no real date.
std::pair<QString, QString> qidoDateParts(const QString& text);
// The same for a time: six digits "HHmmss" and "HH:mm:ss"; fractions of a second are dropped.
std::pair<QString, QString> qidoTimeParts(const QString& text);
// The series number of a reply object: its integer value in decimal, else its text trimmed.
QString qidoSeriesNumberText(const QJsonObject& dicomJson);
// The texts without repeats, each at its first place.
QStringList uniquedPreservingOrder(const QStringList& texts);
// Whether the text may go into a request path as a UID: digits and dots, at most 64 characters.
bool isUsableDicomUid(const QString& uid);

struct BrivelCloudQidoStudyRow {
    QString id;                    // the trimmed study UID, or a random UUID when it is empty
    QString studyInstanceUIDRaw;   // trimmed, may be empty; what deletion and the series sheet use
    QString studyInstanceUID;      // display text
    QString patientName;
    QString patientID;
    QString studyDescription;
    QString modality;
    QString accessionNumber;
    QString studyDateRaw;          // "yyyyMMdd" or ""
    QString studyDateDisplay;      // "yyyy-MM-dd" or "--"
    QString studyTimeRaw;          // "HHmmss" or ""
    QString studyTimeDisplay;      // "HH:mm:ss" or "--"
    qint64 numberOfImages = 0;

    static BrivelCloudQidoStudyRow fromDicomJson(const QJsonObject& dicomJson);
    bool operator==(const BrivelCloudQidoStudyRow&) const = default;
};

struct BrivelCloudQidoSeriesRow {
    static constexpr qint64 noSeriesNumber = std::numeric_limits<qint64>::max();

    QString id;                     // the trimmed series UID, or a random UUID when it is empty
    QString seriesInstanceUIDRaw;   // trimmed, may be empty; what deletion uses
    QString seriesInstanceUID;      // display text
    QString seriesNumberRaw;        // "" when absent
    qint64 seriesNumberSort = noSeriesNumber;   // the number; noSeriesNumber when absent or not whole
    QString seriesNumberDisplay;    // the raw text, or "--"
    QString seriesDescription;
    QString modality;
    QString seriesDateRaw;
    QString seriesDateDisplay;
    qint64 numberOfImages = 0;

    static BrivelCloudQidoSeriesRow fromDicomJson(const QJsonObject& dicomJson);
    bool operator==(const BrivelCloudQidoSeriesRow&) const = default;
};

// The study whose series the series sheet lists, as the studies table showed it.
struct BrivelCloudSeriesStudyContext {
    QString id;
    QString studyInstanceUIDRaw;
    QString studyInstanceUIDDisplay;
    QString patientName;
    QString patientID;
    QString studyDescription;

    static BrivelCloudSeriesStudyContext of(const BrivelCloudQidoStudyRow& row);
    bool operator==(const BrivelCloudSeriesStudyContext&) const = default;
};

// The steps of the three-step delete confirmations of the study and series screens.
enum class DeleteConfirmationStep { first = 1, second = 2, third = 3 };
using BrivelCloudSeriesDeleteConfirmationStep = DeleteConfirmationStep;

// The alert of one confirmation step, for count selected items named by their plural ("studies",
// "series") and its title form ("Studies", "Series").
struct DeleteConfirmationAlert {
    QString title;
    QString message;
    QString primaryButton;
};
DeleteConfirmationAlert deleteConfirmationAlert(DeleteConfirmationStep step, qsizetype count, const QString& plural,
                                                const QString& pluralTitle);

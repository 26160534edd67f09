/*
 * Turns DICOM JSON objects into study and series table rows. Each row keeps raw values for sorting
 * and requests next to display values, which show "--" when blank. The helpers here split dates
 * and times into raw digits and formatted text, parse series numbers, de-duplicate while keeping
 * order and check UIDs. The file also builds the three texts of the deletion confirmation.
 */
#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"

#include "BrivelAPI/api/DicomWeb/BrvDicomTag.h"
#include "BrivelAPI/api/DicomWeb/BrvDicomUid.h"
#include "BrivelAPI/api/DicomWeb/BrvTagParser.h"

#include <QDate>
#include <QSet>
#include <QTime>
#include <QUuid>

namespace {

QString digitsOf(const QString& text)
{
    // Keeps ASCII digits only: "12:30:45" gives "123045".
    QString digits;
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits += c;
    }
    return digits;
}

QString newRowId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QString uidOrNewId(const QString& uid)
{
    // A row without a UID still gets a distinct id, a random upper-case UUID.
    return uid.isEmpty() ? newRowId() : uid;
}

} // namespace

QString qidoDisplayText(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("--") : trimmed;
}

std::pair<QString, QString> qidoDateParts(const QString& text)
{
    const QString digits = digitsOf(text);
    // Fewer than eight digits gives no raw value; any digits past the eighth are ignored.
    if (digits.size() < 8)
        return {QString(), QStringLiteral("--")};
    const QString raw = digits.left(8);
    const QDate date(raw.left(4).toInt(), raw.mid(4, 2).toInt(), raw.mid(6, 2).toInt());
    // A month or day out of range makes an invalid date, which also shows as "--" with no raw
    // value.
    if (!date.isValid())
        return {QString(), QStringLiteral("--")};
    return {raw, date.toString(QStringLiteral("yyyy-MM-dd"))};
}

std::pair<QString, QString> qidoTimeParts(const QString& text)
{
    const QString digits = digitsOf(text);
    if (digits.size() < 6)
        return {QString(), QStringLiteral("--")};
    const QString raw = digits.left(6);
    // HHMMSS split into fields: "123045" displays "12:30:45", while "256000" is no valid time and
    // shows "--".
    const QTime time(raw.left(2).toInt(), raw.mid(2, 2).toInt(), raw.mid(4, 2).toInt());
    if (!time.isValid())
        return {QString(), QStringLiteral("--")};
    return {raw, time.toString(QStringLiteral("HH:mm:ss"))};
}

QString qidoSeriesNumberText(const QJsonObject& dicomJson)
{
    // An integer value is used first; otherwise the string form, trimmed, is kept as it is.
    if (const std::optional<qint64> number = BrvTagParser::getIntTag(dicomJson, BrvDicomTag::seriesNumber))
        return QString::number(*number);
    return BrvTagParser::getStringTag(dicomJson, BrvDicomTag::seriesNumber).trimmed();
}

QStringList uniquedPreservingOrder(const QStringList& texts)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& text : texts) {
        if (!seen.contains(text)) {
            seen.insert(text);
            unique << text;
        }
    }
    return unique;
}

bool isUsableDicomUid(const QString& uid)
{
    // The 64-character limit is the DICOM UID length limit, checked in addition to BrvDicomUid's
    // check.
    return uid.size() <= 64 && BrvDicomUid::isValid(uid);
}

BrivelCloudQidoStudyRow BrivelCloudQidoStudyRow::fromDicomJson(const QJsonObject& json)
{
    BrivelCloudQidoStudyRow row;
    const QString uid = BrvTagParser::getStringTag(json, BrvDicomTag::studyInstanceUID).trimmed();
    // The trimmed UID doubles as the row id; a blank UID gets a random id while the raw UID stays
    // empty.
    row.id = uidOrNewId(uid);
    row.studyInstanceUIDRaw = uid;
    row.studyInstanceUID = qidoDisplayText(uid);
    std::tie(row.studyDateRaw, row.studyDateDisplay) =
        qidoDateParts(BrvTagParser::getStringTag(json, BrvDicomTag::studyDate));
    std::tie(row.studyTimeRaw, row.studyTimeDisplay) =
        qidoTimeParts(BrvTagParser::getStringTag(json, BrvDicomTag::studyTime));
    row.patientName = qidoDisplayText(BrvTagParser::getStringTag(json, BrvDicomTag::patientName));
    row.patientID = qidoDisplayText(BrvTagParser::getStringTag(json, BrvDicomTag::patientID));
    row.studyDescription = qidoDisplayText(BrvTagParser::getStringTag(json, BrvDicomTag::studyDescription));
    row.modality = qidoDisplayText(BrvTagParser::getStringTag(json, BrvDicomTag::modality));
    row.accessionNumber = qidoDisplayText(BrvTagParser::getStringTag(json, BrvDicomTag::accessionNumber));
    // An absent count becomes 0.
    row.numberOfImages = BrvTagParser::getIntTag(json, BrvDicomTag::numberofStudyRelatedInstances).value_or(0);
    return row;
}

BrivelCloudQidoSeriesRow BrivelCloudQidoSeriesRow::fromDicomJson(const QJsonObject& json)
{
    BrivelCloudQidoSeriesRow row;
    const QString uid = BrvTagParser::getStringTag(json, BrvDicomTag::seriesInstanceUID).trimmed();
    row.id = uidOrNewId(uid);
    row.seriesInstanceUIDRaw = uid;
    row.seriesInstanceUID = qidoDisplayText(uid);
    row.seriesNumberRaw = qidoSeriesNumberText(json);
    if (!row.seriesNumberRaw.isEmpty()) {
        const QString text = row.seriesNumberRaw;
        // One leading sign is allowed; everything after it must be digits.
        const qsizetype digitsFrom = (text.startsWith(QLatin1Char('+')) || text.startsWith(QLatin1Char('-'))) ? 1 : 0;
        const QStringView digits = QStringView(text).mid(digitsFrom);
        // "+12" sorts as 12, while "3a" and a lone "-" fail here; toLongLong also fails on
        // overflow, and any failure gives noSeriesNumber.
        bool ok = !digits.isEmpty() && digitsOf(digits.toString()).size() == digits.size();
        const qint64 value = ok ? text.toLongLong(&ok) : 0;
        row.seriesNumberSort = ok ? value : noSeriesNumber;
    }
    // The display keeps the raw text even when it did not parse as a number.
    row.seriesNumberDisplay = row.seriesNumberRaw.isEmpty() ? QStringLiteral("--") : row.seriesNumberRaw;
    std::tie(row.seriesDateRaw, row.seriesDateDisplay) =
        qidoDateParts(BrvTagParser::getStringTag(json, BrvDicomTag::seriesDate));
    row.seriesDescription = qidoDisplayText(BrvTagParser::getStringTag(json, BrvDicomTag::seriesDescription));
    row.modality = qidoDisplayText(BrvTagParser::getStringTag(json, BrvDicomTag::modality));
    row.numberOfImages = BrvTagParser::getIntTag(json, BrvDicomTag::numberOfSeriesRelatedInstances).value_or(0);
    return row;
}

BrivelCloudSeriesStudyContext BrivelCloudSeriesStudyContext::of(const BrivelCloudQidoStudyRow& row)
{
    // Copies the study fields the series sheet shows, raw UID and display UID both.
    return {row.id, row.studyInstanceUIDRaw, row.studyInstanceUID, row.patientName, row.patientID, row.studyDescription};
}

DeleteConfirmationAlert deleteConfirmationAlert(DeleteConfirmationStep step, qsizetype count, const QString& plural,
                                                const QString& pluralTitle)
{
    const QString n = QString::number(count);
    // With count 3, plural "studies" and title "Studies", the first step reads "Delete Selected
    // Studies? (1/3)" and "You selected 3 studies. …". Only the third step's button says Delete.
    switch (step) {
    case DeleteConfirmationStep::first:
        return {QStringLiteral("Delete Selected %1? (1/3)").arg(pluralTitle),
                QStringLiteral("You selected %1 %2. Continue to the next confirmation.").arg(n, plural),
                QStringLiteral("Continue")};
    case DeleteConfirmationStep::second:
        return {QStringLiteral("Delete Selected %1? (2/3)").arg(pluralTitle),
                QStringLiteral("This will remove the selected %1 from Brivel Cloud. Continue?").arg(plural),
                QStringLiteral("Continue")};
    case DeleteConfirmationStep::third:
        return {QStringLiteral("Final Confirmation (3/3)"),
                QStringLiteral("This action is permanent. Delete %1 selected %2 now?").arg(n, plural),
                QStringLiteral("Delete")};
    }
    // Reached only for a step outside the enum: an empty alert.
    return {};
}

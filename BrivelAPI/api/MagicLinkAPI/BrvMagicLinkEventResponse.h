/*
 * Holds one share as the server describes it, including the files and studies it carries, and
 * converts it to and from JSON through BrvJsonRecord using the key table in jsonFields. The full
 * constructor fills the record for a share built on the client, while fromJson fills it from a
 * reply and toJson writes it back with the same keys. Optional members stand for values that may
 * be absent, so absent and empty are kept apart.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvFileResponse.h"
#include "BrivelAPI/api/MagicLinkAPI/BrvMagicLinkEventStudyResponse.h"
#include "BrivelAPI/api/UserAPI/BrvUserSmallResponse.h"

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

// One magic-link share in full, with its files and studies. Dates are the server's texts, never parsed.
struct BrvMagicLinkEventResponse {
    // Stays zero unless the full constructor or a decoded reply sets it.
    qint64 id = 0;
    QString patientName;
    QString createdDate;
    QString updatedDate;
    std::optional<QString> deletedDate;
    std::optional<QString> downloadDate;
    std::optional<QString> phoneNumber;
    QString expireDate;
    std::optional<QString> bodyPart;
    bool isSharingOwnData = false;
    QString email;
    std::optional<QString> message;
    // A whole number of kilobytes, kept as given; nothing here sums it from sharedFiles.
    qint64 sizeInKb = 0;
    // The share's own files, separate from the per-study files held inside each entry of studies.
    QList<BrvFileResponse> sharedFiles;
    bool hasBeenRead = false;
    // Kept as reported; nothing ties it to the length of sharedFiles, so the two can differ.
    std::optional<qint64> numberOfFiles;
    // Defaults to sent when the default constructor builds the record; unlike the list row type,
    // this member can never be absent.
    BrvNetworkMagicLinkListMode sentReceived = BrvNetworkMagicLinkListMode::sent;
    // Optional here, although the full constructor always fills it from recipient.
    std::optional<BrvUserSmallResponse> receiverUser;
    std::optional<BrvUserSmallResponse> deletedBy;
    std::optional<BrvUserSmallResponse> senderUser;
    std::optional<qint64> chatMessageGroupId;
    std::optional<qint64> unreadMessageCount;
    QList<BrvMagicLinkEventStudyResponse> studies;
    std::optional<QString> archivedDate;

    // Declaring the full constructor removes the implicit default one, so this line keeps plain
    // construction possible, leaving each member at its in-class default.
    BrvMagicLinkEventResponse() = default;
    // A share made locally: listMode sets sentReceived and recipient receiverUser; deletedBy,
    // senderUser, chatMessageGroupId and unreadMessageCount start absent.
    BrvMagicLinkEventResponse(qint64 id, QString patientName, QString createdDate, QString updatedDate,
                              std::optional<QString> deletedDate, std::optional<QString> downloadDate,
                              std::optional<QString> phoneNumber, QString expireDate, std::optional<QString> bodyPart,
                              bool isSharingOwnData, QString email, std::optional<QString> message, qint64 sizeInKb,
                              QList<BrvFileResponse> sharedFiles, bool hasBeenRead, std::optional<qint64> numberOfFiles,
                              BrvNetworkMagicLinkListMode listMode, BrvUserSmallResponse recipient,
                              QList<BrvMagicLinkEventStudyResponse> studies, std::optional<QString> archivedDate)
        : id(id), patientName(std::move(patientName)), createdDate(std::move(createdDate)),
          updatedDate(std::move(updatedDate)), deletedDate(std::move(deletedDate)),
          downloadDate(std::move(downloadDate)), phoneNumber(std::move(phoneNumber)), expireDate(std::move(expireDate)),
          bodyPart(std::move(bodyPart)), isSharingOwnData(isSharingOwnData), email(std::move(email)),
          message(std::move(message)), sizeInKb(sizeInKb), sharedFiles(std::move(sharedFiles)),
          hasBeenRead(hasBeenRead), numberOfFiles(numberOfFiles), sentReceived(listMode),
          receiverUser(std::move(recipient)), studies(std::move(studies)), archivedDate(std::move(archivedDate))
    {
    }

    static auto jsonFields()
    {
        using R = BrvMagicLinkEventResponse;
        // Pairs all 24 members with JSON keys of the same name, in declaration order; the key
        // strings are what must match the server's field names.
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("patientName", &R::patientName),
                          BrvJsonField("createdDate", &R::createdDate),
                          BrvJsonField("updatedDate", &R::updatedDate),
                          BrvJsonField("deletedDate", &R::deletedDate),
                          BrvJsonField("downloadDate", &R::downloadDate),
                          BrvJsonField("phoneNumber", &R::phoneNumber),
                          BrvJsonField("expireDate", &R::expireDate),
                          BrvJsonField("bodyPart", &R::bodyPart),
                          BrvJsonField("isSharingOwnData", &R::isSharingOwnData),
                          BrvJsonField("email", &R::email),
                          BrvJsonField("message", &R::message),
                          BrvJsonField("sizeInKb", &R::sizeInKb),
                          BrvJsonField("sharedFiles", &R::sharedFiles),
                          BrvJsonField("hasBeenRead", &R::hasBeenRead),
                          BrvJsonField("numberOfFiles", &R::numberOfFiles),
                          BrvJsonField("sentReceived", &R::sentReceived),
                          BrvJsonField("receiverUser", &R::receiverUser),
                          BrvJsonField("deletedBy", &R::deletedBy),
                          BrvJsonField("senderUser", &R::senderUser),
                          BrvJsonField("chatMessageGroupId", &R::chatMessageGroupId),
                          BrvJsonField("unreadMessageCount", &R::unreadMessageCount),
                          BrvJsonField("studies", &R::studies),
                          BrvJsonField("archivedDate", &R::archivedDate)};
    }
    static BrvMagicLinkEventResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvMagicLinkEventResponse>(json);
    }
    // Writes with the same key table that fromJson reads, so the names above govern both
    // directions.
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
};

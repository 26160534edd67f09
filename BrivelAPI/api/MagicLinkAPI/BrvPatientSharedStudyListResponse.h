/*
 * Carries the summary of one share for list views: the same fields as the full share record minus
 * its files, file count and studies. It converts through BrvJsonRecord with the 21-key table in
 * jsonFields, and its defaulted equality compares every member in declaration order.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/Common/BrvNetworkMagicLinkListMode.h"
#include "BrivelAPI/api/UserAPI/BrvUserSmallResponse.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One patient shared study as a list of shares shows it. Dates are the server's texts, never parsed.
struct BrvPatientSharedStudyListResponse {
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
    qint64 sizeInKb = 0;
    bool hasBeenRead = false;
    // Optional here, whereas the full share record defaults it to sent; an absent value stays
    // std::nullopt.
    std::optional<BrvNetworkMagicLinkListMode> sentReceived;
    // Required here, whereas the full share record holds it as optional.
    BrvUserSmallResponse receiverUser;
    std::optional<BrvUserSmallResponse> senderUser;
    std::optional<BrvUserSmallResponse> deletedBy;
    // An absent group id and a present one compare unequal under the defaulted equality, even when
    // the present value is zero.
    std::optional<qint64> chatMessageGroupId;
    std::optional<qint64> unreadMessageCount;
    std::optional<QString> archivedDate;

    static auto jsonFields()
    {
        using R = BrvPatientSharedStudyListResponse;
        // The key names match those of the full share record, so both types read the same server
        // field names.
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
                          BrvJsonField("hasBeenRead", &R::hasBeenRead),
                          BrvJsonField("sentReceived", &R::sentReceived),
                          BrvJsonField("receiverUser", &R::receiverUser),
                          BrvJsonField("senderUser", &R::senderUser),
                          BrvJsonField("deletedBy", &R::deletedBy),
                          BrvJsonField("chatMessageGroupId", &R::chatMessageGroupId),
                          BrvJsonField("unreadMessageCount", &R::unreadMessageCount),
                          BrvJsonField("archivedDate", &R::archivedDate)};
    }
    static BrvPatientSharedStudyListResponse fromJson(const QJsonObject& json)   // throws JsonDecodingError
    {
        return BrvJsonRecord::decode<BrvPatientSharedStudyListResponse>(json);
    }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    // Member-wise equality, so two rows with the same id but any differing field, such as
    // hasBeenRead or unreadMessageCount, compare unequal.
    bool operator==(const BrvPatientSharedStudyListResponse&) const = default;
};

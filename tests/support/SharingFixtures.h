/*
 * Raw JSON replies of the sharing API kept as byte arrays, for tests to hand to a scripted server
 * or to parse with object().
 */
#pragma once

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

// JSON of the sharing replies that several test files build on, each with every required key.
namespace SharingFixtures {

inline const QByteArray smallUser = R"({"id": 5, "email": "a@example.org"})";

inline const QByteArray sharedStudyListEntry = R"({"id": 11, "patientName": "P^Q", "createdDate": "2024-01-02",
    "updatedDate": "2024-01-03T04:05:06.789+02:00", "expireDate": "", "isSharingOwnData": false,
    "email": "s@example.org", "sizeInKb": 70, "hasBeenRead": true, "receiverUser": {"id": 6}})";

inline const QByteArray chatMessage = R"({"id": 3, "messageGroupId": 4, "createdDate": "2024-05-06 07:08",
    "updatedDate": "later", "createdBy": {"id": 5}, "updatedBy": {"id": 6}})";

// The id is 42, the same user id that signInAsUser42 stores.
inline const QByteArray user = R"({"id": 42, "createdDate": "c", "updatedDate": "u", "emailVerified": true,
    "features": [], "role": {"id": 1, "name": "r"}, "status": "Active", "showNotifyPatientsFromDownload": true,
    "isImportEnabled": true, "isBrivelEnabled": true, "workplaces": [], "magicLink": "jane"})";

// QJsonDocument::fromJson gives a null document for bad JSON, so a broken fixture yields an empty
// object rather than an error.
inline QJsonObject object(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace SharingFixtures

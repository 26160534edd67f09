/*
 * Holds one cited work of a teaching case and converts it to and from JSON through BrvJsonRecord,
 * using jsonFields, whose keys follow the member order. The type member is a BrvCaseReferenceType,
 * while all other descriptive members are optional strings, so one record shape serves books,
 * journals and websites alike. Construction goes through either the default constructor or the
 * long one, which takes id and type and then every field in member order.
 */
#pragma once

#include "BrivelAPI/Common/BrvJsonRecord.h"
#include "BrivelAPI/api/CasesAPI/BrvCaseReferenceType.h"

#include <QJsonObject>
#include <QString>

#include <optional>

// One work a teaching case cites. Every descriptive field is free text for every kind, carried
// unchanged both ways: dates, numbers and addresses are not parsed.
struct BrvCaseReference {
    // id defaults to 0 and type to book, so a default-constructed reference is a book with every
    // text field absent.
    qint64 id = 0;
    BrvCaseReferenceType type = BrvCaseReferenceType::book;
    std::optional<QString> authorFirstName;
    // authorLastNames and editorLastNames are plural while the first-name fields are singular;
    // each is still one optional string.
    std::optional<QString> authorLastNames;
    std::optional<QString> editorFirstName;
    std::optional<QString> editorLastNames;
    // publishedDate and accessedDate are separate optional strings; nothing here requires
    // accessedDate only for websites.
    std::optional<QString> publishedDate;
    std::optional<QString> journalName;
    std::optional<QString> websiteName;
    std::optional<QString> accessedDate;
    std::optional<QString> title;
    std::optional<QString> edition;
    std::optional<QString> volumeNumber;
    std::optional<QString> publisher;
    std::optional<QString> publisherPlace;
    std::optional<QString> issueNumber;
    std::optional<QString> pageRange;
    std::optional<QString> databaseName;
    // In the long constructor url is the seventeenth optional parameter, so a reference given only
    // by id, type and url needs sixteen std::nullopt arguments between type and url.
    std::optional<QString> url;
    std::optional<QString> isbn;

    // Declared explicitly because the long constructor below would otherwise suppress the implicit
    // default one.
    BrvCaseReference() = default;
    // Every value stored as given; a changed reference is a new one with the received id.
    BrvCaseReference(qint64 id, BrvCaseReferenceType type,
                     std::optional<QString> authorFirstName = std::nullopt,
                     std::optional<QString> authorLastNames = std::nullopt,
                     std::optional<QString> editorFirstName = std::nullopt,
                     std::optional<QString> editorLastNames = std::nullopt,
                     std::optional<QString> publishedDate = std::nullopt,
                     std::optional<QString> journalName = std::nullopt,
                     std::optional<QString> websiteName = std::nullopt,
                     std::optional<QString> accessedDate = std::nullopt,
                     std::optional<QString> title = std::nullopt,
                     std::optional<QString> edition = std::nullopt,
                     std::optional<QString> volumeNumber = std::nullopt,
                     std::optional<QString> publisher = std::nullopt,
                     std::optional<QString> publisherPlace = std::nullopt,
                     std::optional<QString> issueNumber = std::nullopt,
                     std::optional<QString> pageRange = std::nullopt,
                     std::optional<QString> databaseName = std::nullopt,
                     std::optional<QString> url = std::nullopt,
                     std::optional<QString> isbn = std::nullopt)
        : id(id),
          type(type),
          authorFirstName(std::move(authorFirstName)),
          authorLastNames(std::move(authorLastNames)),
          editorFirstName(std::move(editorFirstName)),
          editorLastNames(std::move(editorLastNames)),
          publishedDate(std::move(publishedDate)),
          journalName(std::move(journalName)),
          websiteName(std::move(websiteName)),
          accessedDate(std::move(accessedDate)),
          title(std::move(title)),
          edition(std::move(edition)),
          volumeNumber(std::move(volumeNumber)),
          publisher(std::move(publisher)),
          publisherPlace(std::move(publisherPlace)),
          issueNumber(std::move(issueNumber)),
          pageRange(std::move(pageRange)),
          databaseName(std::move(databaseName)),
          url(std::move(url)),
          isbn(std::move(isbn))
    {
    }

    // Each key repeats its member's name, in the same order as the members and the constructor's
    // parameters, so adding a field means adding it in all three places.
    static auto jsonFields()
    {
        using R = BrvCaseReference;
        return std::tuple{BrvJsonField("id", &R::id),
                          BrvJsonField("type", &R::type),
                          BrvJsonField("authorFirstName", &R::authorFirstName),
                          BrvJsonField("authorLastNames", &R::authorLastNames),
                          BrvJsonField("editorFirstName", &R::editorFirstName),
                          BrvJsonField("editorLastNames", &R::editorLastNames),
                          BrvJsonField("publishedDate", &R::publishedDate),
                          BrvJsonField("journalName", &R::journalName),
                          BrvJsonField("websiteName", &R::websiteName),
                          BrvJsonField("accessedDate", &R::accessedDate),
                          BrvJsonField("title", &R::title),
                          BrvJsonField("edition", &R::edition),
                          BrvJsonField("volumeNumber", &R::volumeNumber),
                          BrvJsonField("publisher", &R::publisher),
                          BrvJsonField("publisherPlace", &R::publisherPlace),
                          BrvJsonField("issueNumber", &R::issueNumber),
                          BrvJsonField("pageRange", &R::pageRange),
                          BrvJsonField("databaseName", &R::databaseName),
                          BrvJsonField("url", &R::url),
                          BrvJsonField("isbn", &R::isbn)};
    }
    // fromJson and toJson both go through BrvJsonRecord with the jsonFields table, and the
    // defaulted == compares all twenty members in declaration order.
    static BrvCaseReference fromJson(const QJsonObject& json) { return BrvJsonRecord::decode<BrvCaseReference>(json); }
    QJsonObject toJson() const { return BrvJsonRecord::encode(*this); }
    bool operator==(const BrvCaseReference&) const = default;
};

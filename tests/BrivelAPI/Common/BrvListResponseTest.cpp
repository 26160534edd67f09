/*
 * Tests decoding a page of FileUploadResponseModel entities through JsonCoding: counts are taken
 * as sent, and every field and entity is required. The helper parses a text fragment and decodes
 * it as the page type.
 */
#include "BrivelAPI/Common/BrvListResponse.h"
#include "BrivelAPI/Common/FileUploadResponseModel.h"

#include "KorUtils/KorUtilsError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

using Page = BrvListResponse<FileUploadResponseModel>;

Page decode(const QByteArray& json)
{
    return JsonCoding::decode<Page>(JsonCoding::fromFragment(json));
}

} // namespace

TEST(BrvListResponseTest, APageDecodesAsTheServerReportsIt)
{
    EXPECT_EQ(decode(R"({"count":0,"totalCount":0,"entities":[]})"), (Page{0, 0, {}}));
    // The counts are taken as they come, never checked against the entities.
    EXPECT_EQ(decode(R"({"count":5,"totalCount":9,"entities":[{"path":"a","sizeKb":1}],"extra":true})"),
              (Page{5, 9, {FileUploadResponseModel{QStringLiteral("a"), 1}}}));
}

TEST(BrvListResponseTest, EveryFieldAndEveryEntityIsRequired)
{
    // The rows lack totalCount, lack entities, give count as text, give an entity without sizeKb,
    // or give an array instead of an object.
    for (const QByteArray& json : {QByteArray(R"({"count":0,"entities":[]})"), QByteArray(R"({"count":0,"totalCount":0})"),
                                   QByteArray(R"({"count":"0","totalCount":0,"entities":[]})"),
                                   QByteArray(R"({"count":1,"totalCount":1,"entities":[{"path":"a"}]})"), QByteArray("[]")}) {
        SCOPED_TRACE(json.toStdString());
        EXPECT_THROW(decode(json), JsonDecodingError);
    }
}

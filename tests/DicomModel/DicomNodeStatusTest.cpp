/*
 * Checks DicomNodeStatus, a value with three cases: unknown and inaccessible each carry a reason,
 * and accessable carries none. The tests cover its ids, titles and icon, and its JSON form as an
 * object with one key naming the case. They also check the errors that decoding raises.
 */
#include "DicomModel/DicomModelErrors.h"
#include "DicomModel/DicomNodeStatus.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Parses JSON text into an object; every text passed here is valid JSON.
QJsonObject object(const char* json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(DicomNodeStatusTest, DisplayDependsOnTheCaseOnly)
{
    EXPECT_EQ(DicomNodeStatus::inaccessible(QStringLiteral("refused")).title(), QStringLiteral("offline"));
    EXPECT_EQ(DicomNodeStatus::inaccessible(QString()).id(), 1);
    EXPECT_EQ(DicomNodeStatus::accessable().title(), QStringLiteral("online"));
    EXPECT_EQ(DicomNodeStatus::accessable().id(), 2);
    EXPECT_EQ(DicomNodeStatus::unknown(QStringLiteral("x")).id(), 0);
    EXPECT_EQ(DicomNodeStatus::unknown(QStringLiteral("x")).imageName(), QStringLiteral("questionmark.diamond.fill"));
    // Equality compares the case as well as the reason.
    EXPECT_NE(DicomNodeStatus::unknown(QStringLiteral("r")), DicomNodeStatus::inaccessible(QStringLiteral("r")));
}

TEST(DicomNodeStatusTest, JsonRoundTripsEveryCase)
{
    for (const DicomNodeStatus& status : {DicomNodeStatus::unknown(QString()), DicomNodeStatus::accessable(),
                                          DicomNodeStatus::inaccessible(QStringLiteral("timed out"))}) {
        EXPECT_EQ(DicomNodeStatus::fromJson(status.toJson()), status);
    }
    // The unknown case writes its reason even when it is empty, while accessable writes an empty
    // object.
    EXPECT_EQ(DicomNodeStatus::unknown(QString()).toJson(), object(R"({"unknown":{"reason":""}})"));
    EXPECT_EQ(DicomNodeStatus::accessable().toJson(), object(R"({"accessable":{}})"));
}

TEST(DicomNodeStatusTest, DecodingNeedsExactlyOneCaseKey)
{
    // Only case keys are counted. An unrelated key beside one case key is ignored, while no case
    // key or two case keys fail.
    EXPECT_EQ(DicomNodeStatus::fromJson(object(R"({"accessable":{},"other":1})")), DicomNodeStatus::accessable());
    const struct {
        const char* json;
        DicomModelDecodingError::Kind kind;
        // Null where only the error kind is checked.
        const char* description;
    } failures[] = {
        {R"({})", DicomModelDecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one."},
        {R"({"unknown":{"reason":"a"},"inaccessible":{"reason":"b"}})", DicomModelDecodingError::Kind::typeMismatch,
         "Invalid number of keys found, expected one."},
        {R"({"unknown":{}})", DicomModelDecodingError::Kind::keyNotFound, nullptr},
        {R"({"inaccessible":{"reason":5}})", DicomModelDecodingError::Kind::typeMismatch, nullptr},
        {R"({"accessable":true})", DicomModelDecodingError::Kind::typeMismatch, nullptr},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.json);
        try {
            DicomNodeStatus::fromJson(object(f.json));
            // Reached only when decoding did not throw; an exception of another type would fail
            // the test on its own.
            ADD_FAILURE() << "decoded";
        } catch (const DicomModelDecodingError& error) {
            EXPECT_EQ(error.kind(), f.kind);
            if (f.description) {
                EXPECT_STREQ(error.what(), f.description);
            }
        }
    }
}

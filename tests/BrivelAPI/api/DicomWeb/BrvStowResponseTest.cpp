/*
 * Tests BrvStowResponse, the failure report of a STOW reply, which also serves as a thrown error
 * with its own what(). decode takes the raw body and returns a value only when the whole body fits
 * the report shape: the failed sequence under "00081198" with a Value list whose items each carry
 * a whole-number reason, referenced UIDs and a message. toJson and fromJson round-trip those
 * items. instanceOutcomes reads the same body into per-instance verdicts, including the stored
 * sequence that failedSopSequence leaves out.
 */
#include "BrivelAPI/api/DicomWeb/BrvStowResponse.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Builds one failed-sequence item. reason goes under 00081197 (default [272]), the UIDs under
// 00081155, and a text under 00091097 unless withMessage is false. reason and uids are raw JSON,
// so callers can write malformed variants.
QByteArray item(const QByteArray& uids, const QByteArray& reason = "[272]", bool withMessage = true)
{
    QByteArray text = R"({"00081197":{"vr":"US","Value":)" + reason + R"(},"00081155":{"vr":"UI","Value":)" + uids + "}";
    if (withMessage)
        text += R"(,"00091097":{"vr":"LO","Value":["refused"]})";
    return text + "}";
}

// extra is raw text spliced in after the failed sequence, so it must start with a comma; it adds
// sibling attributes.
QByteArray report(const QByteArray& items, const QByteArray& extra = {})
{
    return R"({"00081198":{"vr":"SQ","Value":[)" + items + "]}" + extra + "}";
}

// The UIDs the uploader collects: every 00081155 value of every item, in order.
QStringList refusedUids(const BrvStowResponse& response)
{
    // Flattens the UIDs of all items, in order, to compare against each row.
    QStringList uids;
    for (const BrvStowError& error : response.failedSopSequence.Value)
        uids += error.referencedInstanceUid.Value;
    return uids;
}

} // namespace

// A single bad item makes decode return nothing for the whole body: a reason given as text, a
// reason with a fraction, or a missing message. A missing Value, the key written as "0008,1198", a
// server error body, non-JSON and an empty body also give nothing. A sibling 00081199 sequence is
// accepted but left out of failedSopSequence.
TEST(BrvStowResponseTest, DecodesWholeReportsOnly)
{
    const struct {
        const char* name;
        QByteArray body;
        std::optional<QStringList> refused;   // none: not a report
    } cases[] = {
        {"an empty failed sequence", report(""), QStringList()},
        {"an item naming two instances", report(item(R"(["1.2.1","1.2.2"])")), QStringList{"1.2.1", "1.2.2"}},
        {"items in order", report(item(R"(["1.2.1"])") + "," + item(R"(["1.2.9"])")), QStringList{"1.2.1", "1.2.9"}},
        {"a referenced sequence beside it is ignored",
         report(item(R"(["1.2.1"])"), R"(,"00081199":{"vr":"SQ","Value":[{"00081155":{"vr":"UI","Value":["1.2.3"]}}]})"),
         QStringList{"1.2.1"}},
        {"a failure reason as text", report(item(R"(["1.2.1"])", R"(["272"])")), std::nullopt},
        {"a failure reason with a fraction", report(item(R"(["1.2.1"])", "[272.5]")), std::nullopt},
        {"an item without the message", report(item(R"(["1.2.1"])") + "," + item(R"(["1.2.2"])", "[272]", false)),
         std::nullopt},
        {"an attribute without Value", R"({"00081198":{"vr":"SQ"}})", std::nullopt},
        {"the key written with a comma", R"({"0008,1198":{"vr":"SQ","Value":[]}})", std::nullopt},
        {"a server error body", R"({"errorCode":3503,"message":"full"})", std::nullopt},
        {"not JSON", "<html>", std::nullopt},
        {"an empty body", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<BrvStowResponse> decoded = BrvStowResponse::decode(c.body);
        ASSERT_EQ(decoded.has_value(), c.refused.has_value());
        if (decoded) {
            EXPECT_EQ(refusedUids(*decoded), *c.refused);
            // A decoded report carries no message text of its own in what().
            EXPECT_STREQ(decoded->what(), "");   // no text of its own
        }
    }
}

// toJson writes the reason back as a JSON number (272 read with toInt), and fromJson of that
// output gives items equal to the decoded ones.
TEST(BrvStowResponseTest, EncodesItsItemsAndReadsBack)
{
    const std::optional<BrvStowResponse> decoded = BrvStowResponse::decode(report(item(R"(["1.2.1"])")));
    ASSERT_TRUE(decoded);
    const QJsonObject json = decoded->toJson();
    const QJsonObject first = json.value(QStringLiteral("00081198")).toObject().value(QStringLiteral("Value")).toArray().first().toObject();
    EXPECT_EQ(first.value(QStringLiteral("00081197")).toObject().value(QStringLiteral("Value")).toArray().first().toInt(), 272);
    EXPECT_EQ(BrvStowResponse::fromJson(json).failedSopSequence, decoded->failedSopSequence);
}

// Although decode leaves the stored sequence out of failedSopSequence, instanceOutcomes still
// reads it. So 1.2.3 is stored, 1.2.1 failed, and the unnamed 1.2.4 notStored, following the
// refusal rule that nothing unnamed is presumed stored.
TEST(BrvStowResponseTest, TellsWhichInstancesTheRefusedReplyStoredAfterAll)
{
    const std::optional<BrvStowResponse> decoded = BrvStowResponse::decode(
        report(item(R"(["1.2.1"])"), R"(,"00081199":{"vr":"SQ","Value":[{"00081155":{"vr":"UI","Value":["1.2.3"]}}]})"));
    ASSERT_TRUE(decoded);
    using Outcome = BrvStowInstanceOutcomes::Outcome;
    EXPECT_EQ(decoded->instanceOutcomes().outcome(QStringLiteral("1.2.1")), Outcome::failed);
    EXPECT_EQ(decoded->instanceOutcomes().outcome(QStringLiteral("1.2.3")), Outcome::stored);
    EXPECT_EQ(decoded->instanceOutcomes().outcome(QStringLiteral("1.2.4")), Outcome::notStored);
}

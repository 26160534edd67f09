/*
 * Checks how BrvStowInstanceOutcomes turns the JSON of a STOW reply into a verdict for each
 * instance, looked up by SOP instance UID: stored, failed or notStored. The verdicts are built
 * through three entry points: ofSuccessReply, ofFailureReply, and ofRefusedReply, which reads the
 * body kept on a BrvHttpClientError. Most rows combine two fixture fragments. One names 1.2.1
 * under the 00081199 sequence and the other names 1.2.2 with a reason under 00081198. Across the
 * tests the lookup ignores trailing padding on UIDs, and a UID named in both lists counts as
 * failed. The public UID lists and failure reasons are also checked directly.
 */
#include "BrivelAPI/api/DicomWeb/BrvStowInstanceOutcomes.h"

#include "BrivelAPI/Common/BrvErrors.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

using Outcome = BrvStowInstanceOutcomes::Outcome;

namespace {

// Parses a fixture into an object; every fixture passed here is a complete JSON object.
QJsonObject reply(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

// A member fragment rather than a whole object: callers wrap it in braces and join it to failedTwo
// with a comma. It names only 1.2.1, beside a class UID that the verdicts never depend on.
const QByteArray storedOne = R"("00081199":{"vr":"SQ","Value":[{"00081150":{"vr":"UI","Value":["1.2.840.10008.5.1.4.1.1.7"]},)"
                             R"("00081155":{"vr":"UI","Value":["1.2.1"]}}]})";
// Names only 1.2.2, with the numeric reason 272 that later tests expect to find in failureReasons.
const QByteArray failedTwo = R"("00081198":{"vr":"SQ","Value":[{"00081155":{"vr":"UI","Value":["1.2.2"]},)"
                             R"("00081197":{"vr":"US","Value":[272]}}]})";

} // namespace

TEST(BrvStowInstanceOutcomesTest, AnInstanceIsStoredOnlyWhenTheReplySaysSo)
{
    // Each row builds its outcomes once and gives the verdict expected for three UIDs. 1.2.1 is
    // named only by storedOne, 1.2.2 only by failedTwo, and 1.2.3 by no fixture, so its column
    // shows the default for an instance the reply never mentions.
    const struct {
        const char* name;
        BrvStowInstanceOutcomes outcomes;
        Outcome first;    // of 1.2.1
        Outcome second;   // of 1.2.2
        Outcome other;    // of 1.2.3, named nowhere
    } cases[] = {
        {"success without any sequence", BrvStowInstanceOutcomes::ofSuccessReply(reply("{}")), Outcome::stored,
         Outcome::stored, Outcome::stored},
        {"success listing stored and failed", BrvStowInstanceOutcomes::ofSuccessReply(reply("{" + storedOne + "," + failedTwo + "}")),
         Outcome::stored, Outcome::failed, Outcome::notStored},
        {"success listing failed ones only", BrvStowInstanceOutcomes::ofSuccessReply(reply("{" + failedTwo + "}")),
         Outcome::stored, Outcome::failed, Outcome::stored},
        // As Orthanc answers when nothing was stored: the sequences present, without values.
        {"success with empty sequences", BrvStowInstanceOutcomes::ofSuccessReply(reply(R"({"00081198":{"vr":"SQ"},"00081199":{"vr":"SQ"}})")),
         Outcome::notStored, Outcome::notStored, Outcome::notStored},
        {"refusal listing stored and failed", BrvStowInstanceOutcomes::ofFailureReply(reply("{" + storedOne + "," + failedTwo + "}")),
         Outcome::stored, Outcome::failed, Outcome::notStored},
        {"refusal with failed ones only", BrvStowInstanceOutcomes::ofFailureReply(reply("{" + failedTwo + "}")),
         Outcome::notStored, Outcome::failed, Outcome::notStored},
        {"refusal without a body", BrvStowInstanceOutcomes::ofFailureReply({}), Outcome::notStored, Outcome::notStored,
         Outcome::notStored},
    };
    // Read across the rows: on a success reply with no stored sequence, every UID not listed as
    // failed counts as stored. Once a stored sequence is present, even an empty one, only the UIDs
    // it lists are stored. A refusal, or a refusal with no body, never presumes anything was
    // stored.
    for (const auto& c : cases) {
        // Labels any failing expectation with the row's name, since every row runs through the
        // same three checks.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcomes.outcome(QStringLiteral("1.2.1")), c.first);
        EXPECT_EQ(c.outcomes.outcome(QStringLiteral("1.2.2")), c.second);
        EXPECT_EQ(c.outcomes.outcome(QStringLiteral("1.2.3")), c.other);
    }
}

// The stored list holds 1.2.1 with a trailing NUL, 1.2.2, the number 7 and a string item; the
// failed list holds 1.2.2 with a trailing space. So the number and the non-object item are
// skipped, padding is dropped before matching, and 1.2.2 resolves to failed.
TEST(BrvStowInstanceOutcomesTest, MatchesPlainUidsAndKeepsTheLocalCopyWhenInDoubt)
{
    // Padding a UID may carry compares away; an instance named in both lists counts as failed.
    const BrvStowInstanceOutcomes outcomes = BrvStowInstanceOutcomes::ofSuccessReply(reply(
        R"({"00081199":{"vr":"SQ","Value":[{"00081155":{"vr":"UI","Value":["1.2.1\u0000"]}},)"
        R"({"00081155":{"vr":"UI","Value":["1.2.2"]}},{"00081155":{"vr":"UI","Value":[7]}},"not an item"]},)"
        R"("00081198":{"vr":"SQ","Value":[{"00081155":{"vr":"UI","Value":["1.2.2 "]}}]}})"));
    EXPECT_EQ(outcomes.outcome(QStringLiteral("1.2.1")), Outcome::stored);
    // Padding is dropped from the queried UID as well as from the reply, so "1.2.1 " still finds
    // the stored entry.
    EXPECT_EQ(outcomes.outcome(QStringLiteral("1.2.1 ")), Outcome::stored);
    EXPECT_EQ(outcomes.outcome(QStringLiteral("1.2.2")), Outcome::failed);
    // 1.2.10 begins with 1.2.1 but stays notStored, so matching compares whole UIDs, not prefixes.
    EXPECT_EQ(outcomes.outcome(QStringLiteral("1.2.10")), Outcome::notStored);
    // The stored list keeps both string UIDs in reply order, padding removed, even though 1.2.2
    // also failed; the verdict is decided in outcome, not by trimming this list.
    EXPECT_EQ(outcomes.storedSopInstanceUids, (QStringList{"1.2.1", "1.2.2"}));
}

TEST(BrvStowInstanceOutcomesTest, ARefusedUploadIsReadFromTheBodyItKept)
{
    BrvHttpClientError error(BrvHttpClientError::Kind::unacceptableStatusCode, 400);
    EXPECT_EQ(BrvStowInstanceOutcomes::ofRefusedReply(error).outcome(QStringLiteral("1.2.1")), Outcome::notStored);
    error.setReplyBody("{" + storedOne + "}");
    EXPECT_EQ(BrvStowInstanceOutcomes::ofRefusedReply(error).outcome(QStringLiteral("1.2.1")), Outcome::stored);
    error.setReplyBody("<html>busy</html>");
    EXPECT_EQ(BrvStowInstanceOutcomes::ofRefusedReply(error).outcome(QStringLiteral("1.2.1")), Outcome::notStored);
}

TEST(BrvStowInstanceOutcomesTest, KeepsTheFailureReasonOfEachRefusedInstance)
{
    const BrvStowInstanceOutcomes outcomes = BrvStowInstanceOutcomes::ofFailureReply(reply(
        R"({"00081198":{"vr":"SQ","Value":[{"00081155":{"vr":"UI","Value":["1.2.2 "]},"00081197":{"vr":"US","Value":[272]}},)"
        R"({"00081155":{"vr":"UI","Value":["1.2.4"]},"00081197":{"vr":"US","Value":["A700"]}},)"
        R"({"00081155":{"vr":"UI","Value":["1.2.5"]}}]}})"));
    // Keyed by the UID with its padding removed. The text reason "A700" and the item with no
    // reason add no entry, so only 1.2.2 maps to 272.
    EXPECT_EQ(outcomes.failureReasons, (QMap<QString, qint64>{{QStringLiteral("1.2.2"), 272}}))
        << "by the plain UID; a reason that is no number, or none, gives none";
    // Every failed item still lists its UID, in reply order, whether or not its reason could be
    // read.
    EXPECT_EQ(outcomes.failedSopInstanceUids, (QStringList{"1.2.2", "1.2.4", "1.2.5"}));
}

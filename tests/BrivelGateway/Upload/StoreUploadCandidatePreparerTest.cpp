/*
 * Tests how the preparer chooses the file to upload. With compression on, it sends a converted
 * copy when the conversion yields an existing file other than the stored one, and otherwise the
 * stored file. The details record the source and any fallback reason. The fixture replaces the
 * converter with a lambda that counts calls and can run a hook mid-conversion. It then either
 * calls the real converter or returns a scripted path and error. prepare runs the preparer's task
 * to completion, and a stored file that is gone yields a missing-file result and one log event.
 */
#include "BrivelGateway/Upload/StoreUploadCandidatePreparer.h"

#include "BrivelGateway/Upload/StoreUploadDetails.h"

#include "KorDCMCore/DicomConverterWrapper.h"
#include "tests/BrivelGateway/Upload/StoreUploadFixture.h"

#include <QProcess>

using namespace StoreUpload;

namespace {

// The converter a test gives the preparer: the real one unless a case scripts its answer.
struct ScriptedConverter {
    // When true the lambda calls the real converter; the scripted path and errorText are used only
    // after a case sets this false.
    bool real = true;
    std::optional<QString> path;
    std::optional<QString> errorText;
    // Counts every call, real or scripted, so a case can prove the preparer never converted.
    int calls = 0;
};

class StoreUploadCandidatePreparerTest : public StoreUploadFixture {
protected:
    ScriptedConverter converter;
    // Runs inside the converter call before it answers, so a case can change files between the
    // preparer's check and its fallback.
    std::function<void()> duringConversion;

    StoreUploadServices::Collaborators collaborators() override
    {
        StoreUploadServices::Collaborators made = StoreUploadFixture::collaborators();
        // In scripted mode the error pointer is always assigned, so a case whose errorText is
        // nullopt also clears any error from an earlier case.
        made.converter = [this](const QString& path, std::optional<QString>* errorText) -> std::optional<QString> {
            ++converter.calls;
            if (duringConversion)
                duringConversion();
            if (converter.real)
                return DicomConverterWrapper::convertToJPEGLossless(path, errorText);
            *errorText = converter.errorText;
            return converter.path;
        };
        return made;
    }
    CandidatePreparationResult prepare(const CandidateContext& context, bool compress = true)
    {
        // A copy of the fixture's config, so one call's compression flag never leaks into later
        // calls.
        ExecutionConfig used = config;
        used.compressionEnabled = compress;
        // Blocks until the preparer's task ends; the scope's id RUN-P is what the missing-file log
        // event later carries as its correlation id.
        return awaitTask(
            services->preparer().prepare(context, used, scope("RUN-P"), candidateDetails(context.candidate, used)));
    }
    static QMap<QString, QString> preparationKeys(const QMap<QString, QString>& details)
    {
        QMap<QString, QString> keys;
        // Keeps only the keys the preparer decides, so comparisons ignore anything else
        // candidateDetails adds; an absent key stays absent, which is how a case shows there was
        // no fallback.
        for (const char* key : {"upload_source", "compression_fallback", "compression_fallback_reason"}) {
            if (details.contains(QLatin1String(key)))
                keys.insert(QLatin1String(key), details.value(QLatin1String(key)));
        }
        return keys;
    }
};

QString transferSyntaxOf(const QString& path)
{
    // Prints tag 0002,0010 of the file with dcmdump, waiting up to 30 s; if dcmdump cannot start,
    // the text is empty and the caller's contains check fails.
    QProcess dump;
    dump.start(QStringLiteral("dcmdump"),
               {QStringLiteral("-Un"), QStringLiteral("+P"), QStringLiteral("0002,0010"), path});
    dump.waitForFinished(30000);
    return QString::fromLatin1(dump.readAllStandardOutput());
}

} // namespace

TEST_F(StoreUploadCandidatePreparerTest, ACompressedCopyIsSentAndRemovedAfterwards)
{
    const QString uid = receive();
    const CandidateContext context = pendingContexts().first();
    // Snapshots the stored bytes before preparing, so the end can prove neither conversion nor
    // removal changed them; an unreadable file gives an empty array.
    const QByteArray storedBytes = [&] {
        QFile file(context.candidate.fileURL);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();

    const CandidatePreparationResult result = prepare(context);
    ASSERT_FALSE(result.isMissingFile());
    const PreparedCandidate& prepared = *result.ready;
    // A converted copy is both what is sent and what removal deletes, so the two URLs match and
    // differ from the stored one.
    ASSERT_TRUE(prepared.cleanupURL.has_value());
    EXPECT_EQ(prepared.uploadURL, *prepared.cleanupURL);
    EXPECT_NE(prepared.uploadURL, context.candidate.fileURL);
    EXPECT_EQ(preparationKeys(prepared.details),
              (QMap<QString, QString>{{"upload_source", "converted"}, {"compression_fallback", "false"}}));
    EXPECT_EQ(prepared.sopInstanceUIDs, QStringList{uid});
    // The copy must carry the transfer syntax UID this test expects, read back from the written
    // file.
    EXPECT_TRUE(transferSyntaxOf(prepared.uploadURL).contains(QLatin1String("1.2.840.10008.1.2.4.80")));
    // A copy of patient data is private.
    const QFileDevice::Permissions permissions = QFile::permissions(prepared.uploadURL);
    // Owner read and write must be set, and no group or other read or write bit.
    EXPECT_TRUE(permissions.testFlags(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_FALSE(permissions &
                 (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

    // Removal deletes the copy named by cleanupURL; the stored file's bytes must still equal the
    // snapshot.
    awaitTask(services->preparer().removeConvertedFile(prepared));
    EXPECT_FALSE(QFile::exists(prepared.uploadURL));
    QFile stored(context.candidate.fileURL);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), storedBytes) << "the stored file is untouched";
}

TEST_F(StoreUploadCandidatePreparerTest, WithoutCompressionTheStoredFileIsSentAsItIs)
{
    receive();
    const CandidateContext context = pendingContexts().first();
    // With compression off the converter is never called and there is nothing to clean up.
    const CandidatePreparationResult result = prepare(context, false);
    ASSERT_FALSE(result.isMissingFile());
    EXPECT_EQ(result.ready->uploadURL, context.candidate.fileURL);
    EXPECT_FALSE(result.ready->cleanupURL.has_value());
    EXPECT_EQ(preparationKeys(result.ready->details),
              (QMap<QString, QString>{{"upload_source", "original"}, {"compression_fallback", "false"}}));
    EXPECT_EQ(converter.calls, 0);
}

TEST_F(StoreUploadCandidatePreparerTest, AConversionThatGivesNothingUsableFallsBackToTheStoredFile)
{
    receive();
    const CandidateContext context = pendingContexts().first();
    const QString stored = context.candidate.fileURL;
    const QString storedFolder = QFileInfo(stored).absolutePath();
    // Each case scripts one converter answer, and in each the stored file is sent. An answer
    // naming the stored file, even through a /./ segment, is not a fallback. Blank text or no path
    // is empty_conversion_result unless an error is set, even an empty QString, which makes it
    // conversion_error. A path with no file is converted_file_missing.
    const struct {
        const char* name;
        std::optional<QString> path;
        std::optional<QString> errorText;
        QMap<QString, QString> keys;
    } cases[] = {
        {"the stored file itself",
         stored,
         std::nullopt,
         {{"upload_source", "original"}, {"compression_fallback", "false"}}},
        {"the stored file through a dot segment",
         storedFolder + QStringLiteral("/./") + QFileInfo(stored).fileName(),
         std::nullopt,
         {{"upload_source", "original"}, {"compression_fallback", "false"}}},
        {"only white space",
         QStringLiteral(" \n\t"),
         std::nullopt,
         {{"upload_source", "original"},
          {"compression_fallback", "true"},
          {"compression_fallback_reason", "empty_conversion_result"}}},
        {"white space with an error",
         QStringLiteral(" "),
         QStringLiteral("failed"),
         {{"upload_source", "original"},
          {"compression_fallback", "true"},
          {"compression_fallback_reason", "conversion_error"}}},
        {"nothing with an empty error",
         std::nullopt,
         QString(),
         {{"upload_source", "original"},
          {"compression_fallback", "true"},
          {"compression_fallback_reason", "conversion_error"}}},
        {"nothing at all",
         std::nullopt,
         std::nullopt,
         {{"upload_source", "original"},
          {"compression_fallback", "true"},
          {"compression_fallback_reason", "empty_conversion_result"}}},
        {"a path where no file is",
         home.filePath(QStringLiteral("nowhere.dcm")),
         std::nullopt,
         {{"upload_source", "original"},
          {"compression_fallback", "true"},
          {"compression_fallback_reason", "converted_file_missing"}}},
    };
    // From here every call returns the scripted answer instead of converting.
    converter.real = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        converter.path = c.path;
        converter.errorText = c.errorText;
        const CandidatePreparationResult result = prepare(context);
        ASSERT_FALSE(result.isMissingFile());
        EXPECT_EQ(result.ready->uploadURL, stored);
        EXPECT_FALSE(result.ready->cleanupURL.has_value());
        EXPECT_EQ(preparationKeys(result.ready->details), c.keys);
        // After a fallback cleanupURL is empty, so removal must leave the stored file in place.
        awaitTask(services->preparer().removeConvertedFile(*result.ready));
        EXPECT_TRUE(QFile::exists(stored)) << "the stored file is never removed";
    }
    // No fallback may be reported as a missing stored file.
    EXPECT_TRUE(eventsOf(GatewayLogAction::uploadCandidateFileMissing).isEmpty());
}

TEST_F(StoreUploadCandidatePreparerTest, AFileTheConverterCannotReadIsSentAsItIs)
{
    receive(DicomFixture::structuredReport());   // no pixels to compress
    const CandidatePreparationResult result = prepare(pendingContexts().first());
    ASSERT_FALSE(result.isMissingFile());
    // The real converter fails on this file, so the reason is conversion_error rather than an
    // empty result.
    EXPECT_EQ(result.ready->details.value(QStringLiteral("compression_fallback_reason")),
              QStringLiteral("conversion_error"));
}

TEST_F(StoreUploadCandidatePreparerTest, AStoredFileThatIsGoneIsReportedOnce)
{
    receive();
    const CandidateContext context = pendingContexts().first();
    // With the stored file deleted before preparing, the preparer must stop before converting: no
    // call, no preparation keys.
    QFile::remove(context.candidate.fileURL);
    const CandidatePreparationResult result = prepare(context);
    EXPECT_TRUE(result.isMissingFile());
    EXPECT_EQ(preparationKeys(result.details), (QMap<QString, QString>{}));
    EXPECT_EQ(converter.calls, 0);
    // Exactly one failed event, as attempt 1, under the run's correlation id.
    const QList<GatewayLogEvent> missing = eventsOf(GatewayLogAction::uploadCandidateFileMissing);
    ASSERT_EQ(missing.size(), 1);
    EXPECT_EQ(missing[0].outcome, GatewayLogOutcome::failed);
    EXPECT_EQ(missing[0].attempt, 1);
    EXPECT_EQ(missing[0].correlationId, QStringLiteral("RUN-P"));
}

TEST_F(StoreUploadCandidatePreparerTest, AStoredFileThatVanishesDuringAFailedConversionIsMissing)
{
    receive();
    const CandidateContext context = pendingContexts().first();
    converter.real = false;
    converter.errorText = QStringLiteral("failed");
    // The hook deletes the stored file inside the failed conversion, so the fallback finds it
    // gone; the result is missing-file yet keeps the fallback keys already written.
    duringConversion = [&context] { QFile::remove(context.candidate.fileURL); };
    const CandidatePreparationResult result = prepare(context);
    ASSERT_TRUE(result.isMissingFile());
    EXPECT_EQ(preparationKeys(result.details),
              (QMap<QString, QString>{{"upload_source", "original"},
                                      {"compression_fallback", "true"},
                                      {"compression_fallback_reason", "conversion_error"}}));
    const QList<GatewayLogEvent> missing = eventsOf(GatewayLogAction::uploadCandidateFileMissing);
    ASSERT_EQ(missing.size(), 1);
    // The logged event carries the fallback details as well.
    EXPECT_EQ(missing[0].details->value(QStringLiteral("compression_fallback")), QStringLiteral("true"));
}

TEST_F(StoreUploadCandidatePreparerTest, AFileRecordedWithoutItsPlainUidIsMatchedByTheUidItCarries)
{
    const QString uid = receive();
    exec("UPDATE DicomImage SET originalSopInstanceUID = NULL");   // recorded by an earlier version
    // Without compression the stored file goes as it is, and its UID must still be reported
    // although the column is now null.
    const CandidatePreparationResult result = prepare(pendingContexts().first(), false);
    ASSERT_FALSE(result.isMissingFile());
    EXPECT_EQ(result.ready->sopInstanceUIDs, QStringList{uid});
}

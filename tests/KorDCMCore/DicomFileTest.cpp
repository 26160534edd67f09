#include "KorDCMCore/DicomFile.h"
#include "KorDCMCore/KorDCMErrors.h"
#include "tests/support/DicomFixture.h"
#include "tests/support/TestHome.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcmetinf.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <thread>
#include <vector>

namespace {

using Key = DicomFile::Key;

class DicomFileTest : public ::testing::Test {
protected:
    TestHome home;

    QString path(const QString& name) const { return home.filePath(name); }

    // Rewrites a DICOM file in place after changing its dataset; a meta header stays as it was.
    static void edit(const QString& file, const std::function<void(DcmDataset&)>& change)
    {
        DcmFileFormat format;
        ASSERT_TRUE(format.loadFile(QFile::encodeName(file).constData()).good());
        const bool withMeta = format.getMetaInfo()->card() > 0;
        change(*format.getDataset());
        const OFCondition saved = withMeta
                                      ? format.saveFile(QFile::encodeName(file).constData(), EXS_LittleEndianExplicit,
                                                        EET_ExplicitLength, EGL_recalcGL, EPD_noChange, 0, 0,
                                                        EWM_dontUpdateMeta)
                                      : format.getDataset()->saveFile(QFile::encodeName(file).constData(),
                                                                      EXS_LittleEndianExplicit);
        ASSERT_TRUE(saved.good()) << saved.text();
    }

    // Refused by both forms, for one of these reasons.
    static void expectRefused(const QString& file, const std::vector<DicomFileValidationCode>& codes)
    {
        EXPECT_EQ(DicomFile::open(file), std::nullopt);
        try {
            DicomFile parsed(file);
            ADD_FAILURE() << "accepted as DICOM";
        } catch (const DicomFileError& error) {
            EXPECT_NE(std::find(codes.begin(), codes.end(), error.code()), codes.end())
                << error.code().rawValue() << " " << error.what() << " " << error.underlying().toStdString();
        }
    }
};

void put(DcmDataset& dataset, const DcmTagKey& tag, const char* value)
{
    ASSERT_TRUE(dataset.putAndInsertString(tag, value).good());
}

// Each value must have the type the import relies on, not just compare equal after conversion.
void expectElements(const QVariantMap& actual, const QVariantMap& expected)
{
    EXPECT_EQ(actual.keys(), expected.keys());
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QVariant value = actual.value(it.key());
        EXPECT_EQ(value.metaType(), it.value().metaType()) << value.typeName();
        EXPECT_EQ(value, it.value()) << value.toString().toStdString();
    }
}

} // namespace

TEST_F(DicomFileTest, ElementsComeFromTheirTags)
{
    DicomFixture fixture = DicomFixture::grey16();
    fixture.rows = 6;
    fixture.columns = 10;
    const QString file = path(QStringLiteral("image.dcm"));
    fixture.writeTo(file);
    edit(file, [](DcmDataset& dataset) {
        put(dataset, DCM_StudyID, "S-17");
        put(dataset, DCM_StudyTime, "101530.25");
        put(dataset, DCM_TimezoneOffsetFromUTC, "+0200");
        put(dataset, DCM_ReferringPhysicianName, "Referring^Ruth");
        put(dataset, DCM_PerformingPhysicianName, "Performing^Paul\\Second^Sam");
        put(dataset, DCM_InstitutionName, "General Hospital");
        put(dataset, DCM_AccessionNumber, "ACC-99 ");
        put(dataset, DCM_SeriesDescription, "Axial");
        put(dataset, DCM_ImageComments, "looks fine");
        put(dataset, DCM_SeriesNumber, "4");
        put(dataset, DCM_InstanceNumber, " 12");
        put(dataset, DCM_WindowCenter, "40\\400");
        put(dataset, DCM_WindowWidth, "350\\1500");
        put(dataset, DCM_SliceLocation, "-12.5");
        put(dataset, DCM_ImageOrientationPatient, "1\\0\\0\\0\\1\\0");
        put(dataset, DCM_ImagePositionPatient, "-100\\-120.5\\30");
    });

    const std::optional<DicomFile> parsed = DicomFile::open(file);
    ASSERT_TRUE(parsed);
    expectElements(parsed->dicomElements(), {
        {Key::patientUID, QStringLiteral("PAT-0001")},
        {Key::studyID, fixture.studyInstanceUid},
        {Key::seriesID, fixture.seriesInstanceUid},
        {Key::seriesInstanceUID, fixture.seriesInstanceUid},
        {Key::seriesDICOMUID, fixture.seriesInstanceUid},
        {Key::SOPUID, fixture.sopInstanceUid},
        {Key::SOPClassUID, fixture.sopClassUid},
        {Key::filePath, file},
        {Key::patientName, QStringLiteral("Test^Patient")},
        {Key::modality, QStringLiteral("CT")},
        {Key::studyNumber, QStringLiteral("S-17")},
        {Key::studyDescription, QStringLiteral("Fixture study")},
        {Key::referringPhysiciansName, QStringLiteral("Referring^Ruth")},
        {Key::performingPhysiciansName, QStringLiteral("Performing^Paul\\Second^Sam")},
        {Key::institutionName, QStringLiteral("General Hospital")},
        {Key::accessionNumber, QStringLiteral("ACC-99")},
        {Key::seriesDescription, QStringLiteral("Axial")},
        {Key::ImageComments, QStringLiteral("looks fine")},
        {Key::fileType, QStringLiteral("DICOM")},
        {Key::numberOfSeries, qint64(1)},
        {Key::numberOfFrames, qint64(1)},
        {Key::seriesNumber, qint64(4)},
        {Key::imageID, qint64(12)},
        {Key::height, qint64(6)},
        {Key::width, qint64(10)},
        {Key::studyDate, QDateTime(QDate(2026, 1, 1), QTime(8, 15, 30, 250), QTimeZone::utc())},
        {Key::hasDICOM, true},
        {Key::WindowCenter, 40.0},
        {Key::WindowWidth, 350.0},
        {Key::sliceLocation, -12.5},
        {Key::orientation, QVariant::fromValue(QList<float>{1, 0, 0, 0, 1, 0})},
        {Key::origin, QVariant::fromValue(QList<float>{-100, -120.5F, 30})},
    });
}

TEST_F(DicomFileTest, ElementsWithoutValueLeaveTheirKeysOut)
{
    DicomFixture fixture = DicomFixture::grey16();
    const QString file = path(QStringLiteral("plain.dcm"));
    fixture.writeTo(file);
    edit(file, [](DcmDataset& dataset) {
        put(dataset, DCM_AccessionNumber, "");          // present without a value, as type 2 allows
        put(dataset, DCM_ImagePositionPatient, "1\\2");   // not the three values an origin has
        put(dataset, DCM_WindowWidth, "wide");
    });

    const QVariantMap elements = DicomFile(file).dicomElements();
    QStringList expected{Key::SOPClassUID, Key::SOPUID, Key::fileType, Key::filePath,
                               Key::hasDICOM, Key::height, Key::imageID, Key::modality, Key::numberOfFrames,
                               Key::numberOfSeries, Key::patientName, Key::patientUID, Key::seriesDICOMUID,
                               Key::seriesID, Key::seriesInstanceUID, Key::seriesNumber, Key::studyDate,
                               Key::studyDescription, Key::studyID, Key::width};
    expected.sort();
    EXPECT_EQ(elements.keys(), expected);
    // A study date without time or zone is midnight where the file is read.
    EXPECT_EQ(elements.value(Key::studyDate).toDateTime(), QDateTime(QDate(2026, 1, 1), QTime(0, 0)).toUTC());
}

TEST_F(DicomFileTest, PatientKeyComesFromPatientIdOrElseFromTheStudy)
{
    const struct {
        const char* name;
        std::optional<QString> patientId;
        bool withStudyUid;
        const char* expectedPrefix;   // then the study or instance UID; none: the Patient ID itself
    } cases[] = {
        {"patient id", QStringLiteral("PAT-7"), true, nullptr},
        {"patient id with padding", QStringLiteral(" PAT-8 "), true, nullptr},
        {"no patient id", std::nullopt, true, "study:"},
        {"empty patient id", QString(), true, "study:"},
        {"blank patient id", QStringLiteral("   "), true, "study:"},
        {"neither patient id nor study", std::nullopt, false, "instance:"},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DicomFixture fixture = DicomFixture::grey16();
        fixture.patientId = c.patientId;
        const QString file = path(QStringLiteral("patient-%1.dcm").arg(index++));
        fixture.writeTo(file);
        if (!c.withStudyUid)
            edit(file, [](DcmDataset& dataset) { delete dataset.remove(DCM_StudyInstanceUID); });

        const QVariantMap elements = DicomFile(file).dicomElements();
        const QString expected = !c.expectedPrefix ? c.patientId->trimmed()
                                 : c.withStudyUid  ? QLatin1StringView(c.expectedPrefix) + fixture.studyInstanceUid
                                                   : QLatin1StringView(c.expectedPrefix) + fixture.sopInstanceUid;
        EXPECT_EQ(elements.value(Key::patientUID), expected);
        // The same file always gives the same key.
        EXPECT_EQ(DicomFile(file).dicomElements().value(Key::patientUID), expected);
    }
}

TEST_F(DicomFileTest, FramesAreCountedFromNumberOfFrames)
{
    const struct {
        const char* value;   // none: the element is left out
        qint64 frames;
    } cases[] = {{nullptr, 1}, {"3", 3}, {"+2", 2}, {"2.5", 1}, {"many", 1}, {"99999999999999999999", 1}};
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "absent");
        const QString file = path(QStringLiteral("frames-%1.dcm").arg(index++));
        DicomFixture::multiFrame(3).writeTo(file);
        edit(file, [&](DcmDataset& dataset) {
            if (c.value)
                put(dataset, DCM_NumberOfFrames, c.value);
            else
                delete dataset.remove(DCM_NumberOfFrames);
        });
        EXPECT_EQ(DicomFile(file).dicomElements().value(Key::numberOfFrames), QVariant(c.frames));
    }
}

TEST_F(DicomFileTest, TextsInTheDeclaredCharacterSetBecomeUnicode)
{
    const struct {
        const char* name;
        const char* characterSet;   // none: not declared
        QByteArray patientName;
    } cases[] = {
        {"Latin-1", "ISO_IR 100", QByteArray("M\xfcller^J\xfcrgen")},
        {"UTF-8", "ISO_IR 192", QByteArray("M\xc3\xbcller^J\xc3\xbcrgen")},
        {"undeclared, read as UTF-8", nullptr, QByteArray("M\xc3\xbcller^J\xc3\xbcrgen")},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(QStringLiteral("charset-%1.dcm").arg(index++));
        DicomFixture::grey16().writeTo(file);
        edit(file, [&](DcmDataset& dataset) {
            if (c.characterSet)
                put(dataset, DCM_SpecificCharacterSet, c.characterSet);
            put(dataset, DCM_PatientName, c.patientName.constData());
        });
        EXPECT_EQ(DicomFile(file).dicomElements().value(Key::patientName), QStringLiteral("Müller^Jürgen"));
    }
}

TEST_F(DicomFileTest, AcceptsEveryKindOfDicomFile)
{
    const struct {
        const char* name;
        DicomFixture fixture;
        bool hasImage;
    } cases[] = {
        {"grey 16-bit", DicomFixture::grey16(), true},
        {"RGB 8-bit", DicomFixture::rgb8(), true},
        {"multi-frame", DicomFixture::multiFrame(4), true},
        {"JPEG-LS compressed", DicomFixture::compressed(), true},
        {"structured report", DicomFixture::structuredReport(), false},
        {"encapsulated PDF", DicomFixture::encapsulatedPdf(), false},
    };
    int index = 0;
    for (auto c : cases) {
        for (const bool withMetaHeader : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (withMetaHeader ? ", file" : ", bare dataset"));
            c.fixture.withMetaHeader = withMetaHeader;
            if (!withMetaHeader && c.fixture.jpegLsCompressed)
                continue;   // a compressed dataset cannot say its encoding without a meta header
            const QString file = path(QStringLiteral("kind-%1.dcm").arg(index++));
            c.fixture.writeTo(file);
            const std::optional<DicomFile> parsed = DicomFile::open(file);
            ASSERT_TRUE(parsed);
            const QVariantMap elements = parsed->dicomElements();
            EXPECT_EQ(elements.value(Key::SOPUID), c.fixture.sopInstanceUid);
            EXPECT_EQ(elements.value(Key::SOPClassUID), c.fixture.sopClassUid);
            EXPECT_EQ(elements.value(Key::modality), c.fixture.modality);
            EXPECT_EQ(elements.contains(Key::height), c.hasImage);
        }
    }
}

TEST_F(DicomFileTest, RefusesWhatIsNotDicom)
{
    QByteArray random(4096, Qt::Uninitialized);
    QRandomGenerator generator(8);
    for (char& byte : random)
        byte = static_cast<char>(generator.bounded(256));

    QDir().mkpath(path(QStringLiteral("folder.dcm")));
    const struct {
        const char* name;
        QString file;
        std::vector<DicomFileValidationCode> codes;   // any of these
    } cases[] = {
        {"missing file", path(QStringLiteral("missing.dcm")), {DicomFileValidationCode::fileNotFound}},
        {"folder", path(QStringLiteral("folder.dcm")), {DicomFileValidationCode::fileNotReadable}},
        {"empty file", home.writeFile(QStringLiteral("empty.dcm"), {}), {DicomFileValidationCode::emptyFile}},
        {"text", home.writeFile(QStringLiteral("notes.txt"), "Patient: Test\nStudy: none\nThis is not an image.\n"),
         {DicomFileValidationCode::notDicom, DicomFileValidationCode::missingIdentity}},
        {"random bytes", home.writeFile(QStringLiteral("random.bin"), random),
         {DicomFileValidationCode::notDicom, DicomFileValidationCode::missingIdentity}},
        {"DICM marker and garbage", home.writeFile(QStringLiteral("marker.dcm"), QByteArray(128, '\0') + "DICM" + random),
         {DicomFileValidationCode::notDicom}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.file, c.codes);
    }
}

TEST_F(DicomFileTest, RefusesADatasetWithoutMetaHeaderOrSopUids)
{
    // Well-formed DICOM encoding, but nothing says what it is: the shape junk takes when parsed.
    const QString file = path(QStringLiteral("anonymous.dcm"));
    DicomFixture fixture = DicomFixture::grey16();
    fixture.withMetaHeader = false;
    fixture.writeTo(file);
    edit(file, [](DcmDataset& dataset) { delete dataset.remove(DCM_SOPInstanceUID); });
    expectRefused(file, {DicomFileValidationCode::missingIdentity});

    // With a meta header the same dataset is a DICOM file, known by the meta header's UIDs.
    const QString withMeta = path(QStringLiteral("with-meta.dcm"));
    fixture.withMetaHeader = true;
    fixture.writeTo(withMeta);
    edit(withMeta, [](DcmDataset& dataset) { delete dataset.remove(DCM_SOPInstanceUID); });
    const std::optional<DicomFile> parsed = DicomFile::open(withMeta);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->dicomElements().value(Key::SOPUID), fixture.sopInstanceUid);
}

TEST_F(DicomFileTest, RefusesATruncatedFile)
{
    DicomFixture fixture = DicomFixture::multiFrame(2);
    const QString whole = path(QStringLiteral("whole.dcm"));
    fixture.writeTo(whole);
    QFile source(whole);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    const qsizetype insideName = bytes.indexOf("Test^Patient") + 4;
    ASSERT_GT(insideName, 4);

    const struct {
        const char* name;
        qsizetype length;
    } cuts[] = {
        {"one byte short", bytes.size() - 1},
        {"inside the second frame", bytes.size() - 40},
        {"inside the first frame", bytes.size() - 8 * 8 * 2 - 10},
        {"inside the patient name", insideName},
    };
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        expectRefused(home.writeFile(QStringLiteral("cut.dcm"), bytes.left(cut.length)),
                      {DicomFileValidationCode::truncated});
    }
}

TEST_F(DicomFileTest, SetFilePathChangesOnlyTheReportedPath)
{
    const QString file = path(QStringLiteral("received.dcm"));
    DicomFixture::grey16().writeTo(file);
    DicomFile parsed(file);
    const QVariantMap before = parsed.dicomElements();
    ASSERT_TRUE(QFile::remove(file));   // nothing is read again

    const QString stored = QStringLiteral("/storage/10000/7.dcm");
    parsed.setFilePath(stored);
    QVariantMap after = parsed.dicomElements();
    EXPECT_EQ(after.value(Key::filePath), stored);
    after.insert(Key::filePath, file);
    EXPECT_EQ(after, before);
}

TEST_F(DicomFileTest, ReadsFromSeveralThreadsAtOnce)
{
    QStringList files;
    const DicomFixture kinds[] = {DicomFixture::grey16(), DicomFixture::rgb8(), DicomFixture::multiFrame(3),
                                  DicomFixture::compressed(), DicomFixture::missingPatientId()};
    for (int i = 0; i < 20; ++i) {
        DicomFixture fixture = kinds[i % std::size(kinds)];
        files << path(QStringLiteral("parallel-%1.dcm").arg(i));
        fixture.writeTo(files.last());
    }
    files << home.writeFile(QStringLiteral("junk.dcm"), "not DICOM at all");
    QList<std::optional<QVariantMap>> expected;
    for (const QString& file : files) {
        const std::optional<DicomFile> parsed = DicomFile::open(file);
        expected << (parsed ? std::optional(parsed->dicomElements()) : std::nullopt);
    }

    constexpr int threadCount = 8;
    std::vector<QList<std::optional<QVariantMap>>> results(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                for (qsizetype i = 0; i < files.size(); ++i) {
                    // Each thread walks the files from a different start, so the same file is read at once.
                    const QString& file = files.at((i + t * 3) % files.size());
                    const std::optional<DicomFile> parsed = DicomFile::open(file);
                    if (round == 0)
                        results[t] << (parsed ? std::optional(parsed->dicomElements()) : std::nullopt);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < threadCount; ++t) {
        for (qsizetype i = 0; i < files.size(); ++i)
            EXPECT_EQ(results[t].at(i), expected.at((i + t * 3) % files.size())) << "thread " << t << " file " << i;
    }
}

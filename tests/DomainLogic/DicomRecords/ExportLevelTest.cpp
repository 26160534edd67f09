/*
 * Tests export levels built from fake patient, study, series and image records: patient titles,
 * the identifiers and names of study and series levels, which patient a level reports, and which
 * image files it yields inside a folder. Each fake in the anonymous namespace implements a record
 * protocol by returning its public fields, so a test sets only the fields it needs and leaves the
 * rest empty. The last test checks that import requests and their shared-link items behave as
 * plain values that compare, copy and assign.
 */
#include "DomainLogic/DicomRecords/ExportLevel.h"
#include "DomainLogic/ImportRequest.h"

#include <gtest/gtest.h>

namespace {

// Patient fake. The constructor takes name, identifier, age, which is the order the title case
// table uses, not the order of the fields.
struct Patient : PatientProtocol {
    QString patientName;
    std::optional<qint64> years;
    std::optional<QString> identifier;
    Patient(QString name, std::optional<QString> id, std::optional<qint64> age)
        : patientName(std::move(name)), years(age), identifier(std::move(id))
    {
    }
    QString name() const override { return patientName; }
    std::optional<qint64> age() const override { return years; }
    std::optional<QString> patientId() const override { return identifier; }
};

// Image fake whose only data is the file name that uniqFiles joins to the folder.
struct Image : DicomImageProtocol {
    std::optional<QString> file;
    explicit Image(std::optional<QString> file) : file(std::move(file)) {}
    std::optional<QString> fileName() const override { return file; }
};

// A record that is not an image, used to build a series whose record list mixes kinds.
struct NotAnImage : DicomRecord {};

// Study fake; images holds one image list per series, which seriesImages returns as it stands.
struct Study : StudyProtocol {
    std::optional<QString> studyTitle, uid, displayName;
    std::shared_ptr<const PatientProtocol> owner;
    QList<QList<std::shared_ptr<const DicomImageProtocol>>> images;
    std::optional<QString> name() const override { return studyTitle; }
    std::optional<QString> studyUID() const override { return uid; }
    std::optional<QString> studyName() const override { return displayName; }
    std::shared_ptr<const PatientProtocol> patient() const override { return owner; }
    QList<QList<std::shared_ptr<const DicomImageProtocol>>> seriesImages() const override { return images; }
};

// Series fake; leaving records unset models a series that has no image list at all.
struct Series : SeriesProtocol {
    std::optional<QString> seriesName, uid;
    std::optional<QList<std::shared_ptr<const DicomRecord>>> records;
    std::shared_ptr<const StudyProtocol> parent;
    std::optional<QString> name() const override { return seriesName; }
    std::optional<QString> seriesUID() const override { return uid; }
    std::optional<QList<std::shared_ptr<const DicomRecord>>> images() const override { return records; }
    std::shared_ptr<const StudyProtocol> study() const override { return parent; }
};

// Makes a study with only its UID and title set; the title defaults to an empty optional.
std::shared_ptr<Study> study(std::optional<QString> uid, std::optional<QString> name = {})
{
    auto made = std::make_shared<Study>();
    made->uid = std::move(uid);
    made->studyTitle = std::move(name);
    return made;
}

} // namespace

TEST(ExportLevelTest, PatientTitles)
{
    // The full title puts the identifier and the age with a "Y" suffix in parentheses, joined by
    // ", ", and keeps "()" even when both are missing. The short title keeps only the identifier:
    // no parentheses when it is absent, but "()" when it is present and empty. A negative age is
    // printed as it is, e.g. -2 gives "(-2Y)".
    const struct { const char* name; Patient patient; const char* title; const char* shortTitle; } cases[] = {
        {"identifier and age", {"N", "P1", 37}, "N (P1, 37Y)", "N (P1)"},
        {"no age", {"N", "P1", {}}, "N (P1)", "N (P1)"},
        {"no identifier", {"N", {}, 37}, "N (37Y)", "N"},
        {"neither", {"N", {}, {}}, "N ()", "N"},
        {"empty identifier", {"N", QString(), {}}, "N ()", "N ()"},
        {"empty identifier and age", {"N", QString(), 5}, "N (, 5Y)", "N ()"},
        {"negative age", {"N", {}, -2}, "N (-2Y)", "N"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.patient.titleInfo(), QString::fromLatin1(c.title));
        EXPECT_EQ(c.patient.titleInfoShort(), QString::fromLatin1(c.shortTitle));
    }
}

TEST(ExportLevelTest, IdentityNamesAndPatient)
{
    const auto emptyStudies = ExportLevel::studies({});
    const auto emptySeries = ExportLevel::series({});
    EXPECT_EQ(emptyStudies.id(), QStringLiteral("studies"));
    EXPECT_EQ(emptySeries.id(), QStringLiteral("series"));
    // Two empty levels of different kinds are unequal, so equality depends on the kind and not
    // only on the contents.
    EXPECT_FALSE(emptyStudies == emptySeries);
    EXPECT_EQ(emptyStudies.patient(), nullptr);

    // Three studies; the middle one has neither a UID nor a title.
    const auto three = ExportLevel::studies({study(QStringLiteral("1.2"), QStringLiteral("A")), study({}),
                                             study(QStringLiteral("1.3"), QStringLiteral("B"))});
    // The id is the kind followed by the UIDs joined with "-", and a study without a UID adds
    // nothing: "studies" + "1.2-1.3".
    EXPECT_EQ(three.id(), QStringLiteral("studies1.2-1.3"));
    // The name joins titles with ", " and keeps an empty slot for the study that has no title.
    EXPECT_EQ(three.name(), QStringLiteral("A, , B"));
    // The same UIDs with no titles and without the UID-less study compare equal, so neither titles
    // nor that study affect equality.
    EXPECT_TRUE(three == ExportLevel::studies({study(QStringLiteral("1.2")), study(QStringLiteral("1.3"))}));

    auto withPatient = study(QStringLiteral("9"));
    withPatient->owner = std::make_shared<Patient>(QStringLiteral("Doe"), std::nullopt, std::nullopt);
    // This series has no parent study, so it leads to no patient.
    auto orphan = std::make_shared<Series>();
    auto adopted = std::make_shared<Series>();
    adopted->parent = withPatient;
    EXPECT_EQ(ExportLevel::series({orphan, adopted}).patient(), nullptr);   // only the first counts
    EXPECT_EQ(ExportLevel::series({adopted}).patient()->name(), QStringLiteral("Doe"));

    auto named = study({});
    named->displayName = QStringLiteral("CT Head");
    // The study level takes its name from studyName, since this study has no title set.
    EXPECT_EQ(DicomLevel::study(named).name(), QStringLiteral("CT Head"));
    // A series with no name gives an empty string rather than failing.
    EXPECT_EQ(DicomLevel::series(orphan).name(), QString());
    EXPECT_EQ(DicomLevel::patient(withPatient->owner).name(), QStringLiteral("Doe"));
}

TEST(ExportLevelTest, ImagesAndTheirFilesInsideTheFolder)
{
    const auto image = [](const char* file) { return std::make_shared<Image>(QString::fromLatin1(file)); };
    auto good = std::make_shared<Series>();
    // a.dcm appears twice so that images keeps the repeat while uniqFiles drops it.
    good->records = QList<std::shared_ptr<const DicomRecord>>{image("a.dcm"), image("b.dcm"), image("a.dcm")};
    auto mixed = std::make_shared<Series>();
    mixed->records = QList<std::shared_ptr<const DicomRecord>>{image("c.dcm"), std::make_shared<NotAnImage>()};
    auto none = std::make_shared<Series>();
    const ExportLevel level = ExportLevel::series({good, mixed, none});
    EXPECT_EQ(level.images().size(), 3);   // the mixed series adds nothing, repeats stay
    // Each file name is joined to the folder, repeats are dropped and the first-seen order stays:
    // a, b (the mixed series gave nothing).
    EXPECT_EQ(level.uniqFiles(QStringLiteral("/export")),
              (QStringList{QStringLiteral("/export/a.dcm"), QStringLiteral("/export/b.dcm")}));
    // Without a folder there are no files at all.
    EXPECT_TRUE(level.uniqFiles(std::nullopt).isEmpty());

    // Only relative names that stay inside the folder survive; the name climbing out with ".." and
    // the absolute name are both dropped.
    auto hostile = std::make_shared<Series>();
    hostile->records = QList<std::shared_ptr<const DicomRecord>>{image("../../etc/passwd"), image("/etc/shadow"),
                                                                  image("sub/c.dcm")};
    EXPECT_EQ(ExportLevel::series({hostile}).uniqFiles(QStringLiteral("/export")),
              QStringList{QStringLiteral("/export/sub/c.dcm")});

    auto inStudy = study({});
    // For studies the files come from every series list in turn, so x.dcm, which is in two series,
    // appears once.
    inStudy->images = {{image("x.dcm")}, {image("y.dcm"), image("x.dcm")}};
    EXPECT_EQ(ExportLevel::studies({inStudy}).uniqFiles(QStringLiteral("/e")),
              (QStringList{QStringLiteral("/e/x.dcm"), QStringLiteral("/e/y.dcm")}));
}

TEST(ExportLevelTest, ImportRequestsAndTheirShares)
{
    // The message is the last field, left unset here and set in the next lines.
    const MagicLinkImportRequest share{7, QStringLiteral("Doe"), {}, {}, QStringLiteral("a@b.c"), {}};
    MagicLinkImportRequest withMessage = share;
    // An empty message differs from an unset one, so setting it to an empty string is enough to
    // make the requests unequal.
    withMessage.message = QString();
    EXPECT_NE(share, withMessage);
    EXPECT_EQ(share, (MagicLinkImportRequest{7, QStringLiteral("Doe"), {}, {}, QStringLiteral("a@b.c"), {}}));
    ImportRequest request{QUrl(QStringLiteral("https://share.example/x")), std::nullopt};
    request.magicLinkItem = share;
    EXPECT_EQ(request.magicLinkItem, share);
    EXPECT_EQ(request.url(), QUrl(QStringLiteral("https://share.example/x")));

    // Requests are values: kept in a list, assigned over and taken out of it.
    QList<ImportRequest> queue{request, ImportRequest{QUrl(QStringLiteral("file:///in/b.zip")), std::nullopt}};
    // Assigning one element over another and then removing the source shows that requests are
    // copied by value, and that the original request kept outside the list stays as it was.
    queue[0] = queue[1];
    queue.removeAt(1);
    ASSERT_EQ(queue.size(), 1);
    EXPECT_EQ(queue[0].url(), QUrl(QStringLiteral("file:///in/b.zip")));
    EXPECT_EQ(queue[0].magicLinkItem, std::nullopt);
    EXPECT_EQ(request.url(), QUrl(QStringLiteral("https://share.example/x")));
    // Both kinds of assignment must compile, which QList needs in order to hold requests.
    static_assert(std::is_copy_assignable_v<ImportRequest> && std::is_move_assignable_v<ImportRequest>);
}

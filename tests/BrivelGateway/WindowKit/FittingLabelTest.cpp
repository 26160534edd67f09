// A series sheet's study line, narrowed: what says whose study it is stays, a long UID gives way
// first, then the description.
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "BrivelGateway/WindowKit/StudyLineGiveWay.h"
#include "tests/support/ToolTipAt.h"

#include <QFontMetrics>

#include <gtest/gtest.h>

namespace {

const QString description = QStringLiteral("CT Chest Abdomen Pelvis w/o contrast, low-dose protocol");
const QString uid = QStringLiteral("1.2.826.0.1.3680043.8.498.10442871235598612309861240033087654321");
const QString patient = QStringLiteral("Patient: Doe-Hartmann Jane Elizabeth Marguerite (NS-10442-7781-2026)");
// Joins a long description, patient part and UID into one line, so that it overflows the narrower
// widths below.
const QString line = QStringLiteral("Study: %1 | %2 | UID: %3").arg(description, patient, uid);

TEST(FittingLabelTest, TheStudyLineKeepsThePatientAndTheUidLabelWhileTheUidAndDescriptionGiveWay)
{
    FittingLabel label(line);
    label.setElideMode(Qt::ElideMiddle);
    // Marks the description and the UID inside line as the parts that may shrink. The fixed labels
    // and the patient part must stay whole.
    label.setGiveWay(StudyLineGiveWay::of(line, description, uid));
    const QFontMetrics metrics(label.font());
    const int full = metrics.horizontalAdvance(line);

    EXPECT_EQ(label.fittedText(full + 2), line) << "room enough: all of it";

    // The first width falls short of the full line by half the UID's advance, so shortening the
    // UID alone is enough. The second leaves room for the patient part, the fixed labels with
    // ellipses and 40 pixels, which is too little for the whole description.
    const struct {
        const char* name;
        int width;
        bool wholeDescription;
    } cases[] = {
        {"a little short: only the UID gives way", full - metrics.horizontalAdvance(uid) / 2, true},
        {"much shorter: the description too", metrics.horizontalAdvance(patient) + metrics.horizontalAdvance(QStringLiteral("Study: … |  | UID: …")) + 40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString shown = label.fittedText(c.width);
        // Whatever gives way, the fitted text must fit the width it was given.
        EXPECT_LE(metrics.horizontalAdvance(shown), c.width) << shown.toStdString();
        EXPECT_TRUE(shown.contains(patient)) << shown.toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("| UID: "))) << shown.toStdString();
        EXPECT_FALSE(shown.contains(uid)) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("Study: "))) << shown.toStdString();
        EXPECT_EQ(shown.contains(description), c.wholeDescription) << shown.toStdString();
    }
}

TEST(FittingLabelTest, ACutLineShowsInFullAsATooltipAndAWholeOneHasNone)
{
    FittingLabel label(line);
    label.setElideMode(Qt::ElideMiddle);
    label.setGiveWay(StudyLineGiveWay::of(line, description, uid));
    const int full = QFontMetrics(label.font()).horizontalAdvance(line);
    // The label is wider than the full line, so nothing is cut and there is no tooltip.
    label.resize(full + 10, label.sizeHint().height());
    label.show();
    EXPECT_EQ(toolTipAt(label, label.rect().center()), QString());

    // At half width the line is cut, and the tooltip then holds the whole line.
    label.resize(full / 2, label.height());
    ASSERT_NE(label.fittedText(label.contentsRect().width()), line);
    EXPECT_EQ(toolTipAt(label, label.rect().center()), line);
}

} // namespace

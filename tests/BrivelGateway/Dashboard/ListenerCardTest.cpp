/*
 * Widget tests for the listener card, built from the fixture's services and shown at dashboard
 * size. Rows and the action button are found by object name. The first test clicks the button and
 * raises association events through appState, checking that the state word, port and button title
 * follow. The second test saves a long AE title before building the card and checks that the
 * fitted text keeps both ends and elides the middle.
 */
#include "BrivelGateway/Dashboard/ListenerCard.h"

#include "BrivelGateway/Dashboard/CardActionButton.h"
#include "BrivelGateway/Dashboard/CardValueRow.h"
#include "BrivelGateway/WindowKit/FittingLabel.h"
#include "tests/BrivelGateway/Dashboard/DashboardServicesFixture.h"

#include <QTest>

namespace {

class ListenerCardTest : public DashboardServicesFixture {
protected:
    // Looks up the CardValueRow child whose object name is row and returns its label text. A
    // missing row yields "(no row)", so the EXPECT_EQ fails showing that text instead of
    // dereferencing null.
    QString value(const ListenerCard& card, const char* row)
    {
        const auto* found = card.findChild<CardValueRow*>(QString::fromLatin1(row));
        return found ? found->valueLabel()->text() : QStringLiteral("(no row)");
    }
    // Returns null if no child is named "action"; callers ASSERT on it before clicking.
    CardActionButton* action(const ListenerCard& card) { return card.findChild<CardActionButton*>(QStringLiteral("action")); }
};

} // namespace

TEST_F(ListenerCardTest, TheButtonStartsAndStopsTheListener)
{
    ListenerCard card(services());
    card.resize(270, 240);
    card.show();
    CardActionButton* button = action(card);
    ASSERT_TRUE(button);
    EXPECT_EQ(value(card, "state"), QStringLiteral("STOPPED"));
    EXPECT_EQ(button->text(), QStringLiteral("Start"));

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(store->listenerService().isListening());
    EXPECT_EQ(value(card, "state"), QStringLiteral("RUNNING"));
    EXPECT_EQ(value(card, "port"), QString::number(store->listenerService().boundPort()));
    EXPECT_EQ(button->text(), QStringLiteral("Stop"));

    // Opening an association while listening turns RUNNING into RECEIVING; the button keeps its
    // Stop title.
    appState.listener()->associationStarted(QStringLiteral("A"));
    EXPECT_EQ(value(card, "state"), QStringLiteral("RECEIVING"));
    EXPECT_EQ(button->text(), QStringLiteral("Stop"));

    // Stop is clicked while association "A" is still open, and the state word is read only after
    // the association ends. Receiving outranks the listener's state, so reading it earlier would
    // still give RECEIVING.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(store->listenerService().isListening());
    appState.listener()->associationEnded(QStringLiteral("A"));
    EXPECT_EQ(value(card, "state"), QStringLiteral("STOPPED"));
    EXPECT_EQ(button->text(), QStringLiteral("Start"));
}

TEST_F(ListenerCardTest, ALongAETitleIsShortenedInTheMiddle)
{
    // The title is saved before the card is built, so the card reads it at construction.
    DCMListenerSettings listener = Settings::loadListenerSettings(defaults);
    listener.aeTitle = QStringLiteral("RADIOLOGY_WEST_1");
    Settings::saveListenerSettings(listener, defaults);
    ListenerCard card(services());
    const auto* row = card.findChild<CardValueRow*>(QStringLiteral("aeTitle"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->valueLabel()->text(), QStringLiteral("RADIOLOGY_WEST_1"));
    // fittedText(80) gives the text as fitted to 80 pixels; the expected result keeps "RA" and
    // "_1" with an ellipsis between them.
    const QString shown = row->valueLabel()->fittedText(80);
    EXPECT_TRUE(shown.startsWith(QStringLiteral("RA")) && shown.endsWith(QStringLiteral("_1")) && shown.contains(u'…'))
        << shown.toStdString();
}

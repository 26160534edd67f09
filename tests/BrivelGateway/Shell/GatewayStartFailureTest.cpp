/*
 * Checks GatewayStartFailure for two failures that end a start: a damaged database and a storage
 * folder on a read-only file system. For each, report() must log the message, show one alert equal
 * to alert() for that message, and return 1. The alert is then built into a QMessageBox to check
 * the critical icon, the heading, the message and the single Quit button.
 */
#include "BrivelGateway/Shell/GatewayStartFailure.h"

#include "BrivelGateway/App/GatewayAlerts.h"
#include "BrivelGateway/Shell/SingleInstanceLock.h"
#include "BrivelGateway/LocalStore/GatewayDatabaseError.h"
#include "tests/support/CapturedOutput.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// Answers every alert with its first button and keeps what it was shown.
class RecordingAlerts final : public GatewayAlerts {
public:
    // Returning 0 picks the first button, so report() gets an answer without a user.
    int runModal(const Alert& alert) override
    {
        shown << alert;
        return 0;
    }
    void showAbout(const QString&, const QString&) override {}
    QList<Alert> shown;
};

// QMessageBox shows its texts in QLabel children, so reading their texts gives what the desktop
// displays.
QStringList labelTexts(const QWidget& widget)
{
    QStringList texts;
    for (const QLabel* label : widget.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

} // namespace

TEST(GatewayStartFailureTest, EveryFailureThatEndsTheStartIsLoggedAndShownWithItsPath)
{
    const struct {
        const char* name;
        QString failure;
        QString path;
    } cases[] = {
        {"a damaged database",
         QString::fromUtf8(GatewayDatabaseError(GatewayDatabaseError::Kind::damaged, {}, QStringLiteral("/data/BrivelGateway.sqlite")).what()),
         QStringLiteral("/data/BrivelGateway.sqlite")},
        {"a read-only storage folder",
         QString::fromUtf8(SingleInstanceLock::FolderError(QStringLiteral("/home/u/Documents/Orlun Data"),
                                                           QStringLiteral("it is on a read-only file system"))
                               .what()),
         QStringLiteral("/home/u/Documents/Orlun Data")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checks below rely on the path appearing in the failure text itself.
        ASSERT_TRUE(c.failure.contains(c.path));
        RecordingAlerts alerts;
        // Captures what report() logs while this object lives.
        CapturedOutput logged;
        EXPECT_EQ(GatewayStartFailure::report(c.failure, alerts), 1);
        EXPECT_TRUE(logged.text().contains(c.failure)) << logged.text().toStdString();
        ASSERT_EQ(alerts.shown.size(), 1);
        EXPECT_EQ(alerts.shown.first(), GatewayStartFailure::alert(c.failure));

        // The window itself, as the desktop shows it.
        const std::unique_ptr<QMessageBox> box = GatewayAlerts::messageBox(alerts.shown.first());
        box->show();
        EXPECT_EQ(box->icon(), QMessageBox::Critical);
        const QStringList texts = labelTexts(*box);
        EXPECT_TRUE(texts.contains(QStringLiteral("Brivel Gateway cannot start"))) << texts.join('|').toStdString();
        EXPECT_TRUE(texts.contains(c.failure)) << texts.join('|').toStdString();
        // A single button means the only way out of the window is to quit.
        ASSERT_EQ(box->buttons().size(), 1);
        EXPECT_EQ(box->buttons().first()->text(), QStringLiteral("Quit"));
    }
}

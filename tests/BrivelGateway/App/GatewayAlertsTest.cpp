/*
 * Tests that GatewayAlerts::messageBox turns every alert with more than one button into a
 * QMessageBox in which Escape and closing the window both choose the alert's cancel button. The
 * buttons must keep the alert's order, the default button must stay as the alert gives it, and the
 * window title must be the dashboard's. alertsWithChoices gathers the cases: three fixed alerts,
 * plus each step of the cloud and local delete confirmations for studies and for series.
 */
#include "BrivelGateway/App/GatewayAlerts.h"

#include "BrivelGateway/App/DashboardWindowController.h"
#include "BrivelGateway/Browsers/BrivelCloudQidoRows.h"
#include "BrivelGateway/Browsers/LocalTableScreenModel.h"
#include "BrivelGateway/Dashboard/GatewayLogsView.h"
#include "BrivelGateway/Shell/AppDelegate.h"
#include "BrivelGateway/Updates/GatewayVersionPolicyService.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

// escapeChooses is the text of the button that both dismissals must pick.
struct AlertCase {
    QString name;
    GatewayAlert alert;
    QString escapeChooses;
};

// Every alert of the application that offers more than one button, with the button that backs out.
QList<AlertCase> alertsWithChoices()
{
    QList<AlertCase> cases{
        {QStringLiteral("listener error"), AppDelegate::dimseErrorAlert(QStringLiteral("Port 104 is in use.")),
         QStringLiteral("OK")},
        {QStringLiteral("critical update"), GatewayVersionPolicyService::criticalUpdateAlert, QStringLiteral("Later")},
        {QStringLiteral("delete all logs"), GatewayLogsView::deleteAlert(), QStringLiteral("Cancel")},
    };
    // Three steps, two kinds and a cloud and a local alert for each give 12 cases, for 15 with the
    // fixed three.
    for (const DeleteConfirmationStep step :
         {DeleteConfirmationStep::first, DeleteConfirmationStep::second, DeleteConfirmationStep::third}) {
        const QString number = QString::number(int(step));
        for (const auto& [plural, title] : {std::pair{QStringLiteral("studies"), QStringLiteral("Studies")},
                                            std::pair{QStringLiteral("series"), QStringLiteral("Series")}}) {
            const DeleteConfirmationAlert cloud = deleteConfirmationAlert(step, 2, plural, title);
            cases.append({QStringLiteral("cloud %1, step %2").arg(plural, number),
                          GatewayAlert::confirmation(cloud.title, cloud.message, cloud.primaryButton),
                          QStringLiteral("Cancel")});
            // The local alert is built from the same step number as the cloud alert, so both
            // delete flows are checked at every step.
            const LocalTableScreenModel::Alert local =
                LocalTableScreenModel::alert(LocalDeleteConfirmationStep(int(step)), {title, plural}, 2);
            cases.append({QStringLiteral("local %1, step %2").arg(plural, number),
                          GatewayAlert::confirmation(local.title, local.message, local.primaryButton),
                          QStringLiteral("Cancel")});
        }
    }
    return cases;
}

// The texts in the box's own button order, for comparison with alert.buttons.
QStringList buttonTexts(const QMessageBox& box)
{
    QStringList texts;
    for (const QAbstractButton* button : box.buttons())
        texts << button->text();
    return texts;
}

} // namespace

TEST(GatewayAlertsTest, EscapeAndClosingTheWindowChooseTheButtonThatBacksOut)
{
    // The two ways of backing out: the Escape key, and closing the window directly.
    const std::function<void(QMessageBox&)> dismissals[] = {
        [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); },
        [](QMessageBox& box) { box.close(); },
    };
    for (const AlertCase& c : alertsWithChoices()) {
        SCOPED_TRACE(c.name.toStdString());
        for (const auto& dismiss : dismissals) {
            // A new box for each dismissal, so that clickedButton() reflects only that dismissal.
            const std::unique_ptr<QMessageBox> box = GatewayAlerts::messageBox(c.alert);
            EXPECT_EQ(buttonTexts(*box), c.alert.buttons) << "the buttons keep their order";
            box->show();
            dismiss(*box);
            // A null clickedButton() would mean the dismissal closed the box without choosing
            // anything.
            ASSERT_TRUE(box->clickedButton()) << "nothing was chosen";
            EXPECT_EQ(box->clickedButton()->text(), c.escapeChooses);
            EXPECT_FALSE(box->isVisible());
            // The chosen button's index matches cancelButton, which holds only because the box
            // keeps the alert's button order.
            EXPECT_EQ(box->buttons().indexOf(box->clickedButton()), c.alert.cancelButton);
            // The default button still comes from the alert's defaultButton, so Return keeps its
            // meaning.
            EXPECT_EQ(box->defaultButton()->text(), c.alert.buttons.at(c.alert.defaultButton)) << "Return is unchanged";
        }
    }
}

TEST(GatewayAlertsTest, AlertWindowsCarryTheProductNameTheOtherWindowsShow)
{
    for (const AlertCase& c : alertsWithChoices()) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(GatewayAlerts::messageBox(c.alert)->windowTitle(), DashboardWindowController::title);
    }
    // The long-offline alert is not among the multi-choice cases, so its title is checked on its
    // own, against the product name.
    EXPECT_EQ(GatewayAlerts::messageBox(GatewayVersionPolicyService::longOfflineAlert)->windowTitle(),
              QStringLiteral("Brivel Gateway"));
}

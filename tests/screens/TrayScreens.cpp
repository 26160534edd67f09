// The tray icon as it shows on a dark and on a light panel, at ordinary and doubled pixel density.
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"

#include "BrivelGateway/Tray/BrivelGatewayMenuViewModel.h"
#include "BrivelGateway/Tray/StatusBarController.h"

#include <QIcon>
#include <QPainter>
#include <QSystemTrayIcon>

namespace {

// Shows the icon on a dark panel on the left and a light one on the right, each 64×48.
class TrayPanels : public QWidget {
public:
    explicit TrayPanels(QIcon icon) : m_icon(std::move(icon)) { setFixedSize(size); }

    static constexpr QSize size{128, 48};

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QColor panels[] = {QColor(30, 30, 30), QColor(236, 236, 236)};
        for (int column = 0; column < 2; ++column) {
            const QRect panel(column * 64, 0, 64, 48);
            painter.fillRect(panel, panels[column]);
            // The ratio-1 pixmap at 16×16, centred vertically: 16 + 16 + 16 = 48.
            painter.drawPixmap(panel.left() + 6, 16, m_icon.pixmap(QSize(16, 16), 1.0));
            // The ratio-2 pixmap is drawn into 32×32, so its doubled pixels show at full size,
            // centred with 8 above and 8 below.
            painter.drawPixmap(QRect(panel.left() + 28, 8, 32, 32), m_icon.pixmap(QSize(16, 16), 2.0));
        }
    }

private:
    QIcon m_icon;
};

const ScreenRegistration trayScreens{{
    {QStringLiteral("tray"), QStringLiteral("icon"), TrayPanels::size, {},
     [](ScreenFixture& fixture) {
         GatewayApplication& application = fixture.application();
         // The controller exists only to produce the icon. It is destroyed when the lambda
         // returns, and the panels keep their own copy of the icon.
         StatusBarController controller(std::make_unique<BrivelGatewayMenuViewModel>(BrivelGatewayMenuViewModel::Parts{
             application.appState(), application.authViewModel(), application.store(), application.settings(),
             application.notifications(), [] {}, {}}),
                                        StatusBarController::Clock{});
         // The shared pointer is what keeps the widget alive until the picture is taken.
         auto panels = std::make_shared<TrayPanels>(controller.statusItem().icon());
         panels->show();
         return ShownScreen{panels, panels.get()};
     }},
}};

} // namespace

// A small program for the desktop session's own test: a tray icon of one plain colour and a window.
// A click on the icon opens a second window and prints a line, so the test sees the click arrive.
#include <QApplication>
#include <QLabel>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);

    QPixmap picture(22, 22);
    picture.fill(QColor(0xff, 0x80, 0x00));
    QSystemTrayIcon icon{QIcon(picture)};

    QLabel window(QStringLiteral("Desktop session probe"));
    window.setWindowTitle(QStringLiteral("Desktop Probe"));
    window.resize(320, 240);

    QLabel clicked(QStringLiteral("The tray icon was clicked"));
    clicked.setWindowTitle(QStringLiteral("Desktop Probe Clicked"));
    clicked.resize(240, 120);

    QObject::connect(&icon, &QSystemTrayIcon::activated, &clicked, [&clicked](QSystemTrayIcon::ActivationReason reason) {
        if (reason != QSystemTrayIcon::Trigger)
            return;
        std::printf("tray icon clicked\n");
        std::fflush(stdout);
        clicked.show();
    });

    std::printf("tray %s\n", QSystemTrayIcon::isSystemTrayAvailable() ? "available" : "missing");
    std::fflush(stdout);
    icon.show();
    window.show();
    return QApplication::exec();
}

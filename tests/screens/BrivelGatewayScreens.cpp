// Renders every registered screen with fixture data, offscreen, into <folder>/<window>-<state>.png,
// and checks each picture: the size it should have, more than one colour, and the screen's main
// texts in its widget tree, and every text's and check box's contrast against what is behind it. With
// "--desktop dark" the desktop's palette is a dark one, as a dark desktop theme gives it: the windows
// must look the same. Exits with 1 when any check fails.
#include "BrivelGateway/WindowKit/GatewayLook.h"
#include "tests/screens/ScreenFixture.h"
#include "tests/screens/ScreenRegistry.h"
#include "tests/screens/TextContrast.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPalette>
#include <QSet>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

// The texts a widget tree holds: labels, buttons, and the actions of its menus.
QStringList textsIn(const QWidget& window)
{
    QStringList texts;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (label->isVisibleTo(&window))
            texts << label->text();
    }
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(&window))
            texts << button->text();
    }
    for (const QMenu* menu : window.findChildren<QMenu*>()) {
        texts << menu->title();
        for (const QAction* action : menu->actions())
            texts << action->text();
    }
    return texts;
}

// Enough distinct colours that something was drawn.
bool hasContent(const QImage& image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2) {
        for (int x = 0; x < image.width(); x += 2) {
            colours.insert(image.pixel(x, y));
            if (colours.size() > 16)
                return true;
        }
    }
    return false;
}

// Qt's warnings from the start of the program to the end of its application object, the end
// included: each one a fault. The offscreen platform's notes on what it cannot do (a tray, a raise, a
// keyboard grab) and the note on a runner without a runtime folder are not the program's.
QStringList& qtWarnings()
{
    static QStringList warnings;
    return warnings;
}

bool isPlatformNote(const QString& message)
{
    return message.startsWith(QStringLiteral("This plugin does not support"))
        || message.contains(QStringLiteral("systemTrayWindowChanged"))
        || message.startsWith(QStringLiteral("QStandardPaths: XDG_RUNTIME_DIR not set"));
}

void recordQtWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !isPlatformNote(message))
        qtWarnings() << message;
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// A desktop's stock palette, light or dark, as the platform would hand it to the application.
QPalette desktopPalette(bool dark)
{
    if (!dark)
        return QPalette(QColor(0, 0, 0), QColor(239, 239, 239));
    QPalette palette(QColor(238, 238, 238), QColor(45, 45, 48));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(238, 238, 238));
    return palette;
}

} // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(recordQtWarnings);
    // Ended before the warnings are counted, so that what Qt says while the application ends counts too.
    auto application = std::make_unique<QApplication>(argc, argv);
    QApplication::setApplicationName(QStringLiteral("BrivelGateway"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));   // the same pictures on every machine
    QStringList arguments = QApplication::arguments();
    const bool darkDesktop = arguments.removeAll(QStringLiteral("--desktop")) > 0
                             && arguments.removeAll(QStringLiteral("dark")) > 0;
    QApplication::setPalette(desktopPalette(darkDesktop));
    GatewayLook::apply(*application);   // as the gateway does at start
    const QString folder = arguments.size() > 1 ? arguments.at(1) : QStringLiteral("screens");
    if (!QDir().mkpath(folder)) {
        std::fprintf(stderr, "Cannot make the folder %s\n", qPrintable(folder));
        return 1;
    }

    QStringList failures;
    {
        ScreenFixture fixture;
        for (const ScreenState& screen : ScreenRegistry::all()) {
            const ShownScreen shown = screen.show(fixture);
            QApplication::processEvents();
            const QImage picture = shown.window->grab().toImage();
            const QString path = QDir(folder).filePath(screen.fileName());
            if (!picture.save(path))
                failures << screen.fileName() + QStringLiteral(": not written");
            if (picture.size() / picture.devicePixelRatio() != screen.size)
                failures << screen.fileName() + QStringLiteral(": %1×%2, not %3×%4")
                                                    .arg(picture.width())
                                                    .arg(picture.height())
                                                    .arg(screen.size.width())
                                                    .arg(screen.size.height());
            if (!hasContent(picture))
                failures << screen.fileName() + QStringLiteral(": blank");
            const QStringList texts = textsIn(*shown.window);
            for (const QString& text : screen.mainTexts) {
                if (!texts.contains(text))
                    failures << screen.fileName() + QStringLiteral(": no \"") + text + QLatin1Char('"');
            }
            for (const QString& faint : TextContrast::tooFaint(*shown.window, picture) + TextContrast::faintBoxes(*shown.window, picture))
                failures << screen.fileName() + QStringLiteral(": ") + faint;
            std::printf("%s\n", qPrintable(path));
        }
    }
    application.reset();
    for (const QString& warning : qtWarnings())
        failures << QStringLiteral("Qt warned: ") + warning;
    for (const QString& failure : failures)
        std::fprintf(stderr, "%s\n", qPrintable(failure));
    return failures.isEmpty() ? 0 : 1;
}

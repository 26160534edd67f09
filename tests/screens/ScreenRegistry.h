#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class ScreenFixture;
struct GatewayAlert;

// What a screen's build step hands back: the window to photograph, and whatever keeps it alive
// until the picture is taken.
struct ShownScreen {
    std::shared_ptr<void> keepAlive;
    QWidget* window = nullptr;
};

// One state of one window, rendered with fixture data into <window>-<state>.png.
struct ScreenState {
    QString window;          // as its title says it, lower case with dashes: "popover"
    QString state;           // "signed-in"
    QSize size;              // the picture's size
    QStringList mainTexts;   // each must be in the window's widget tree
    std::function<ShownScreen(ScreenFixture& fixture)> show;

    QString fileName() const { return window + QLatin1Char('-') + state + QStringLiteral(".png"); }
};

// Every registered screen. One source file per window adds its states at start-up:
//     const ScreenRegistration popoverScreens{{ {"popover", "signed-in", ...}, ... }};
class ScreenRegistry {
public:
    static std::vector<ScreenState>& all();
};

struct ScreenRegistration {
    explicit ScreenRegistration(std::vector<ScreenState> states);
};

// An alert of the application's, as the message box lays itself out offscreen.
ShownScreen showAlert(const GatewayAlert& alert);

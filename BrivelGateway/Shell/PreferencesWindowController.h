#pragma once

#include "BrivelGateway/WindowKit/ReusableWindow.h"

#include <QString>

// The window of the preferences window. Lives on the GUI thread.
class PreferencesWindowController {
public:
    inline static const QString title = QStringLiteral("Preferences");
    static constexpr QSize contentSize{860, 640};

    explicit PreferencesWindowController(WindowContentFactory content = {});

    // Brings the window forward while it is visible; otherwise builds a new one.
    void show();
    QWidget* window() const { return m_window.window(); }

private:
    WindowContentFactory m_content;
    ReusableWindow m_window;
};

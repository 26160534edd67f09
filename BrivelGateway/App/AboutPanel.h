#pragma once

#include <QString>

// What the About box says: the application's name, version and build.
namespace AboutPanel {

inline const QString title = QStringLiteral("About Brivel Gateway");

QString text();
// Shows it through the application's alerts, in front, until the user closes it.
void show();

} // namespace AboutPanel

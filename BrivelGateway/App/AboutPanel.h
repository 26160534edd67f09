#pragma once

#include <QString>

// The standard About panel: the application's name, version and build.
namespace AboutPanel {

inline const QString title = QStringLiteral("About Brivel Gateway");

QString text();
// Shows the panel, in front, until the user closes it.
void show();

} // namespace AboutPanel

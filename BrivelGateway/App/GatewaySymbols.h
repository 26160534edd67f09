#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The symbols the gateway's views show, by name, each a small picture bundled with the application
// and tinted to a colour when it is drawn, so every desktop shows the same.
namespace GatewaySymbols {

inline const QString cloudFill = QStringLiteral("cloud.fill");
inline const QString folderFill = QStringLiteral("folder.fill");
inline const QString trayAndArrowUpFill = QStringLiteral("tray.and.arrow.up.fill");
inline const QString exclamationmarkTriangleFill = QStringLiteral("exclamationmark.triangle.fill");
inline const QString lockFill = QStringLiteral("lock.fill");
inline const QString checkmarkCircleFill = QStringLiteral("checkmark.circle.fill");
inline const QString arrowClockwiseCircleFill = QStringLiteral("arrow.clockwise.circle.fill");
inline const QString arrowTriangle2CirclepathCircleFill = QStringLiteral("arrow.triangle.2.circlepath.circle.fill");
inline const QString ellipsisCircle = QStringLiteral("ellipsis.circle");

// The bundled picture of a symbol; empty for a name that has none.
QString resourcePath(const QString& name);

// The symbol in one colour, size logical pixels square, sharp at the given pixel ratio; a null
// pixmap for a name that has no picture.
QPixmap pixmap(const QString& name, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// Any square picture of the resources drawn the same way, such as the application's own.
QPixmap tintedPicture(const QString& resourcePath, const QColor& color, int size, qreal devicePixelRatio = 1.0);

// The same for buttons and menus, sharp on ordinary and doubled screens.
QIcon icon(const QString& name, const QColor& color, int size);

} // namespace GatewaySymbols

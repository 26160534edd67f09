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
inline const QString arrowClockwise = QStringLiteral("arrow.clockwise");
inline const QString arrowDown = QStringLiteral("arrow.down");
inline const QString arrowUp = QStringLiteral("arrow.up");
inline const QString arrowUpDocFill = QStringLiteral("arrow.up.doc.fill");
inline const QString calendar = QStringLiteral("calendar");
inline const QString chevronDown = QStringLiteral("chevron.down");
inline const QString dotRadiowavesLeftAndRight = QStringLiteral("dot.radiowaves.left.and.right");
inline const QString gearshapeFill = QStringLiteral("gearshape.fill");
inline const QString listBulletRectangle = QStringLiteral("list.bullet.rectangle");
inline const QString paperplaneFill = QStringLiteral("paperplane.fill");
inline const QString squareAndArrowDownFill = QStringLiteral("square.and.arrow.down.fill");
inline const QString squareGrid2x2Fill = QStringLiteral("square.grid.2x2.fill");
inline const QString tablecells = QStringLiteral("tablecells");
inline const QString trayAndArrowDownFill = QStringLiteral("tray.and.arrow.down.fill");
inline const QString folder = QStringLiteral("folder");
inline const QString magnifyingglass = QStringLiteral("magnifyingglass");
inline const QString line3HorizontalDecreaseCircle = QStringLiteral("line.3.horizontal.decrease.circle");
inline const QString trash = QStringLiteral("trash");
inline const QString docTextMagnifyingglass = QStringLiteral("doc.text.magnifyingglass");
inline const QString clock = QStringLiteral("clock");
inline const QString xmark = QStringLiteral("xmark");
inline const QString xmarkCircleFill = QStringLiteral("xmark.circle.fill");
inline const QString tray = QStringLiteral("tray");
inline const QString squareStack3dUp = QStringLiteral("square.stack.3d.up");
// The setup wizard's.
inline const QString checkmark = QStringLiteral("checkmark");
inline const QString checkmarkShieldFill = QStringLiteral("checkmark.shield.fill");
inline const QString lockShieldFill = QStringLiteral("lock.shield.fill");
inline const QString checkmarkSealFill = QStringLiteral("checkmark.seal.fill");
inline const QString network = QStringLiteral("network");
inline const QString xmarkOctagonFill = QStringLiteral("xmark.octagon.fill");
inline const QString clockFill = QStringLiteral("clock.fill");
inline const QString squareAndArrowUp = QStringLiteral("square.and.arrow.up");
// The preferences sidebar's.
inline const QString personCropCircle = QStringLiteral("person.crop.circle");
inline const QString antennaRadiowavesLeftAndRight = QStringLiteral("antenna.radiowaves.left.and.right");
// The terms sheet's scroll hint.
inline const QString arrowDownCircleFill = QStringLiteral("arrow.down.circle.fill");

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

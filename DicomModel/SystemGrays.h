#pragma once

#include <QColor>

// Five fixed opaque greys of the family's views, each made once.
namespace SystemGrays {

const QColor& systemGray2();   // white level 0.2
const QColor& systemGray3();   // 0.3
const QColor& systemGray4();   // 0.4
const QColor& systemGray5();   // 0.5
const QColor& systemGray6();   // 0.6

} // namespace SystemGrays

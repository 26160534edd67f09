#pragma once

#include <QList>

// The count drawn at the top of the transfer chart: the value rounded up to 1, 2 or 5 times a power
// of ten, and never below 5.
qint64 niceMaximum(qint64 value);

// The scale of both series together (5 when both are empty).
qint64 chartScaleMaximum(const QList<qint64>& received, const QList<qint64>& sent);

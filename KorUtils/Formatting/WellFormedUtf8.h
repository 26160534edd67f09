#pragma once

#include <QByteArrayView>

// Whether the bytes are well-formed UTF-8: no stray or missing continuation byte, no overlong form,
// no surrogate, nothing above U+10FFFF. Checked in place, without decoding.
bool isWellFormedUtf8(QByteArrayView bytes);

#pragma once

#include <QByteArrayView>

// Whether the bytes are one JSON text exactly as RFC 8259 defines it, in well-formed UTF-8. Qt's reader
// also takes text that is not JSON: unknown escapes (\q), raw control characters in a string, a \u escape
// of a surrogate outside a pair, numbers such as "1." and ".5". Check with this first where such text
// must be refused. A byte order mark is not white space: text that begins with one is refused.
[[nodiscard]] bool isStrictJsonText(QByteArrayView bytes);

#pragma once
#include "util/Export.h"
#include <QByteArray>
#include <QString>

namespace kaden {

// Bytes of a text by its UTF-16 code units, each written in the UTF-8 manner
// (so a character outside the basic plane gives two three-byte sequences).
// Passwords are 0-9 and a-z, where this is plain ASCII.
KADEN_EXPORT QByteArray codeUnitBytes(const QString& text);

// The password digest: MD5 of codeUnitBytes(), 32 lowercase hex digits.
KADEN_EXPORT QString md5Hash(const QString& text);

} // namespace kaden

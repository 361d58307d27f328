#pragma once
#include "util/Export.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace kaden {

// Shift_JIS (CP932) bytes to text; nullopt when they are not Shift_JIS.
KADEN_EXPORT std::optional<QString> decodeShiftJis(const QByteArray& bytes);
// Text to Shift_JIS; characters the encoder refuses are first mapped to their
// CP932 forms; nullopt when something still cannot be written.
KADEN_EXPORT std::optional<QByteArray> encodeShiftJis(const QString& text);

// Whole-file Shift_JIS read of at most cap bytes; nullopt when missing,
// unreadable, larger than cap or not Shift_JIS.
KADEN_EXPORT std::optional<QString> readShiftJisFile(const QString& path, qint64 cap);
// Writes text as Shift_JIS, creating the folder; false on any failure.
KADEN_EXPORT bool writeShiftJisFile(const QString& path, const QString& text);

} // namespace kaden

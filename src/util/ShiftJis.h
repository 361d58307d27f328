#pragma once
#include <QString>
#include <optional>

namespace kaden {

// Whole-file Shift_JIS (CP932) read; nullopt when missing or unreadable.
std::optional<QString> readShiftJisFile(const QString& path);
// Writes text as Shift_JIS, creating the folder; false on any failure.
// Characters the encoder refuses are first mapped to their CP932 forms.
bool writeShiftJisFile(const QString& path, const QString& text);

} // namespace kaden

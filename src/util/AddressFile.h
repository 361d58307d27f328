#pragma once
#include "util/Export.h"
#include <QByteArray>
#include <QString>
#include <optional>

namespace kaden {

struct LocalRead;

// kaden/mainurl.dat: the server address and the site identifier, one line
// each, in Shift_JIS.
struct SavedAddress {
    QString address;
    QString site; // "" when the file has one line
};

// Reads the text of the file: CR LF reads as LF, line 1 is the address,
// line 2 the site, further lines are ignored; nullopt for an empty text.
KADEN_EXPORT std::optional<SavedAddress> parseAddressText(const QString& text);
// What was read of the file: nullopt when the file is missing, larger than an
// address file can be, not Shift_JIS or empty.
KADEN_EXPORT std::optional<SavedAddress> parseAddressFile(const LocalRead& read);
// The file as stored; nullopt when it is missing, empty, larger than an
// address file can be, or not Shift_JIS.
KADEN_EXPORT std::optional<SavedAddress> readAddressFile(const QString& path);
KADEN_EXPORT bool writeAddressFile(const QString& path, const QString& address, const QString& site);
// The file's bytes for that address and site ID (Shift-JIS); none when the
// text cannot be written in Shift-JIS.
KADEN_EXPORT std::optional<QByteArray> addressFileBytes(const QString& address, const QString& site);

} // namespace kaden

/*
 * Turns the address and site into two Shift_JIS lines and back. Reading passes bounded bytes
 * through decoding to splitting, and a step that fails ends it with nullopt.
 */
#include "AddressFile.h"

#include "LocalFile.h"
#include "ShiftJis.h"

#include <QStringList>

namespace kaden {

std::optional<SavedAddress> parseAddressText(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (t.isEmpty())
        return std::nullopt;
    const QStringList lines = t.split(QLatin1Char('\n'));
    // value() gives an empty string past the last line, so "a" reads as {"a", ""}.
    return SavedAddress{lines.value(0), lines.value(1)};
}

std::optional<SavedAddress> parseAddressFile(const LocalRead& read) {
    if (!read.found || read.cut)
        return std::nullopt;
    const auto text = decodeShiftJis(read.bytes);
    if (!text)
        return std::nullopt;
    return parseAddressText(*text);
}

std::optional<SavedAddress> readAddressFile(const QString& path) {
    return parseAddressFile(readLocalFile(path, kAddressFileCap));
}

std::optional<QByteArray> addressFileBytes(const QString& address, const QString& site) {
    return encodeShiftJis(address + QStringLiteral("\n") + site + QStringLiteral("\n"));
}

bool writeAddressFile(const QString& path, const QString& address, const QString& site) {
    const auto bytes = addressFileBytes(address, site);
    // The bytes are tested first, so text that cannot be encoded leaves the file untouched.
    return bytes && writeLocalFile(path, *bytes);
}

} // namespace kaden

/*
 * Converts between QString and Shift_JIS, and reads or writes whole files in it through the
 * bounded read and the replacing write of LocalFile. Conversion is all or nothing: one bad
 * character fails the whole text.
 */
#include "ShiftJis.h"

#include "LocalFile.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kaden {

std::optional<QString> decodeShiftJis(const QByteArray& bytes) {
    // Stateless: a lead byte cut off at the end counts as an error.
    QStringDecoder dec("Shift_JIS", QStringConverter::Flag::Stateless);
    // Where Qt offers no Shift_JIS converter, each byte becomes one character, so ASCII content
    // still reads; encoding gives nullopt in that case.
    if (!dec.isValid())
        return QString::fromLatin1(bytes);
    QString text = dec.decode(bytes);
    if (dec.hasError())
        return std::nullopt;
    return text;
}

std::optional<QByteArray> encodeShiftJis(const QString& text) {
    QString s = text;
    // Unicode forms that CP932 writes with other code points.
    s.replace(QChar(0x301C), QChar(0xFF5E)); // 〜 -> ～
    s.replace(QChar(0x2212), QChar(0xFF0D)); // − -> －
    s.replace(QChar(0x2016), QChar(0x2225)); // ‖ -> ∥
    s.replace(QChar(0x2014), QChar(0x2015)); // — -> ―
    s.replace(QChar(0x00A5), QChar(0xFFE5)); // ¥ -> ￥
    QStringEncoder enc("Shift_JIS", QStringConverter::Flag::Stateless);
    if (!enc.isValid())
        return std::nullopt;
    QByteArray bytes = enc.encode(s);
    if (enc.hasError())
        return std::nullopt;
    return bytes;
}

std::optional<QString> readShiftJisFile(const QString& path, qint64 cap) {
    const LocalRead r = readLocalFile(path, cap);
    // A cut read is refused before decoding, as the bound may fall inside a two-byte character.
    if (!r.found || r.cut)
        return std::nullopt;
    return decodeShiftJis(r.bytes);
}

bool writeShiftJisFile(const QString& path, const QString& text) {
    const auto bytes = encodeShiftJis(text);
    // Encoding comes first, so text that cannot be written leaves the existing file untouched.
    return bytes && writeLocalFile(path, *bytes);
}

} // namespace kaden

/*
 * Turns text into bytes code unit by code unit and hashes them with MD5; changing the byte form
 * changes the digest of non-ASCII text.
 */
#include "Digest.h"

#include <QCryptographicHash>

namespace kaden {

QByteArray codeUnitBytes(const QString& text) {
    QByteArray out;
    out.reserve(text.size() * 3);
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u < 0x80) {
            out.append(char(u));
        } else if (u < 0x800) {
            out.append(char(0xC0 | (u >> 6)));
            out.append(char(0x80 | (u & 0x3F)));
        } else {
            // U+3042 gives 0xE3 0x81 0x82: its top 4 bits, then two groups of 6.
            out.append(char(0xE0 | (u >> 12)));
            out.append(char(0x80 | ((u >> 6) & 0x3F)));
            out.append(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

QString md5Hash(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(codeUnitBytes(text), QCryptographicHash::Md5).toHex());
}

} // namespace kaden

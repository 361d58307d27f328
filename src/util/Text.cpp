/*
 * Swaps single characters between half-width and full-width forms, each function on its own copy
 * of the text. The replacements are one for one, so the length stays the same except in
 * removeAsciiSpaces().
 */
#include "Text.h"

namespace kaden {

namespace {
const QChar kFullAmp(0xFF06);   // ＆
const QChar kFullEq(0xFF1D);    // ＝
const QChar kLongVowel(0x30FC); // ー
const QChar kFullHyphen(0xFF0D); // －
const char16_t kFullZero = 0xFF10; // ０
} // namespace

QString syori(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('&'), kFullAmp);
    // The long vowel mark goes as well, inside words too: "カード" becomes "カ-ド".
    s.replace(kLongVowel, QLatin1Char('-'));
    s.replace(kFullHyphen, QLatin1Char('-'));
    for (int d = 0; d < 10; ++d)
        s.replace(QChar(char16_t(kFullZero + d)), QChar(char16_t(u'0' + d)));
    return s;
}

// Digits widen but the hyphen ends up half-width: "12－3" becomes "１２-３".
QString syorib(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('='), kFullEq);
    s.replace(QLatin1Char('&'), kFullAmp);
    s.replace(kLongVowel, QLatin1Char('-'));
    s.replace(kFullHyphen, QLatin1Char('-'));
    for (int d = 0; d < 10; ++d)
        s.replace(QChar(char16_t(u'0' + d)), QChar(char16_t(kFullZero + d)));
    return s;
}

// Not an exact inverse of freeText(): a "＆" that was typed as such also comes back as "&".
QString mojiokikae(const QString& text) {
    QString s = text;
    s.replace(kFullAmp, QLatin1Char('&'));
    s.replace(kFullEq, QLatin1Char('='));
    return s;
}

QString freeText(const QString& text) {
    QString s = text;
    s.replace(QLatin1Char('&'), kFullAmp);
    s.replace(QLatin1Char('='), kFullEq);
    return s;
}

QString removeAsciiSpaces(const QString& text) {
    QString s = text;
    s.remove(QLatin1Char(' '));
    return s;
}

} // namespace kaden

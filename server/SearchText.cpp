/*
 * Reduces stored text and search words to one comparable form and cuts that form into index
 * tokens. forField picks the normal form from the field's name, so a column and a word looked up
 * in it have to pass through it with the same name. addGramTokens expects text that is already
 * normal, splits it into whole characters and spells its pieces through gramToken. No state is
 * kept between calls.
 */
#include "SearchText.h"

#include <QSet>

namespace searchtext {

QString normalText(const QString& text) {
    // NFKC turns full-width letters and digits into half-width ones and
    // half-width katakana into full-width ones; a reading typed in hiragana
    // finds one stored in katakana.
    QString n = text.normalized(QString::NormalizationForm_KC).toLower();
    n.remove(QLatin1Char(' '));
    n.remove(QChar(0x3000));
    // The two kana blocks lie 0x60 apart: U+3042 becomes U+30A2. Marks outside the range, such as
    // U+30FC, stay as they are.
    for (QChar& c : n)
        if (c.unicode() >= 0x3041 && c.unicode() <= 0x3096) c = QChar(char16_t(c.unicode() + 0x60));
    return n;
}

bool isHyphen(QChar c) {
    const char16_t u = c.unicode();
    return u == u'-' || (u >= 0x2010 && u <= 0x2015) || u == 0x2212 || u == 0x30FC || u == 0xFF70;
}

QString normalCode(const QString& text) {
    // NFKC has to come first: it turns the full-width hyphen U+FF0D, which isHyphen does not list,
    // into a plain one.
    QString n = normalText(text);
    n.removeIf(isHyphen);
    return n;
}

QString normalNumber(const QString& text) {
    const QString n = text.normalized(QString::NormalizationForm_KC);
    QString out;
    out.reserve(n.size());
    // The long vowel mark U+30FC counts as a letter for Qt but may be typed as a dash, so it is
    // dropped by name.
    for (const QChar c : n)
        if (c.isLetterOrNumber() && c != QChar(0x30FC)) out += c.toLower();
    return out;
}

QString forField(const QString& field, const QString& text) {
    if (field == QLatin1String("denwa") || field == QLatin1String("yubin")) return normalNumber(text);
    if (field == QLatin1String("yobia")) return normalCode(text);
    return normalText(text);
}

qsizetype characters(const QString& text) {
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
    return n;
}

// Field 1 and the gram "12" give "b3132": one letter for the field, then the UTF-8 bytes in hex.
QString gramToken(int fieldIndex, const QString& gram) {
    return QLatin1Char(char('a' + fieldIndex)) + QString::fromLatin1(gram.toUtf8().toHex());
}

bool isNumberField(const QString& field) {
    return field == QLatin1String("yobia") || field == QLatin1String("denwa") || field == QLatin1String("yubin");
}

bool isCountedToken(const QString& field, qsizetype characters) {
    return characters <= 2 || field == QLatin1String("yubin") || (!isNumberField(field) && characters <= kPartMax);
}

void addGramTokens(int fieldIndex, const QString& field, const QString& normal, QStringList* tokens,
                   QStringList* counted) {
    const bool numberField = isNumberField(field);
    // Split into characters, keeping surrogate pairs whole.
    QStringList chars;
    for (qsizetype i = 0; i < normal.size(); ++i) {
        const qsizetype len =
            normal.at(i).isHighSurrogate() && i + 1 < normal.size() && normal.at(i + 1).isLowSurrogate() ? 2 : 1;
        chars << normal.mid(i, len);
        i += len - 1;
    }
    // Words of three characters and more of a text field go to *counted alone, so they have a set
    // of their own.
    QSet<QString> seen, seenCounted;
    const auto add = [&](const QString& gram, bool isCounted) {
        if (seen.contains(gram)) return;
        seen.insert(gram);
        *tokens << gramToken(fieldIndex, gram);
        if (counted && isCounted) *counted << tokens->last();
    };
    for (qsizetype i = 0; i < chars.size(); ++i) {
        add(chars.at(i), true);
        if (i + 1 < chars.size()) add(chars.at(i) + chars.at(i + 1), true);
        if (!numberField) {
            // The longer words of a name, reading or product are found in the
            // trigram index; only their counts are kept here.
            if (!counted) continue;
            QString word = chars.at(i) + (i + 1 < chars.size() ? chars.at(i + 1) : QString());
            for (qsizetype len = 3; len <= kPartMax && i + len <= chars.size(); ++len) {
                word += chars.at(i + len - 1);
                if (seenCounted.contains(word)) continue;
                seenCounted.insert(word);
                *counted << gramToken(fieldIndex, word);
            }
            continue;
        }
        QString part = chars.at(i);
        // A part grows from one character but becomes a token from kPartMin on: 1001234 gives
        // parts of 4 to 7 characters at its first digit and a last one, 1234, at its fourth.
        for (qsizetype len = 2; len <= kPartMax && i + len <= chars.size(); ++len) {
            part += chars.at(i + len - 1);
            if (len >= kPartMin) add(part, isCountedToken(field, len));
        }
    }
}

} // namespace searchtext

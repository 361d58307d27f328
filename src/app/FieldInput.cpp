/*
 * Fits a whole text to a field's rules, and builds the pattern that holds typed text to its
 * character and digit rules. The fitting runs in a fixed order: line breaks, allowed characters,
 * digit limit, length, each step working on what the one before left.
 */
#include "FieldInput.h"

#include <QRegularExpression>

namespace kaden::fieldinput {

namespace {

bool breaksLine(QChar c) {
    // Line and paragraph separators too: they show as a new line.
    return c.category() == QChar::Other_Control || c == QChar(0x2028) || c == QChar(0x2029);
}

QString oneLine(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (breaksLine(c)) {
            // A break only marks a space as due and the next ordinary character writes it, so
            // breaks at either end leave nothing.
            pendingSpace = !out.isEmpty();
            continue;
        }
        if (pendingSpace) out += QLatin1Char(' ');
        pendingSpace = false;
        out += c;
    }
    return out;
}

bool oneLineKind(FieldKind k) { return k == FieldKind::text || k == FieldKind::password; }

} // namespace

QString pattern(const FieldSpec& field) {
    if (!oneLineKind(field.kind) || (field.allowed.isEmpty() && field.maxDigits <= 0)) return QString();
    const QString chars = field.allowed.isEmpty() ? QStringLiteral(".*") : QStringLiteral("[%1]*").arg(field.allowed);
    if (field.maxDigits <= 0) return chars;
    // The lookahead counts digits over the whole text without consuming any of it; the part after
    // it then checks the characters. With a limit of 3, 1,234 fails.
    return QStringLiteral("(?=(?:[^0-9]*[0-9]){0,%1}[^0-9]*$)%2").arg(field.maxDigits).arg(chars);
}

QString taken(const FieldSpec& field, const QString& text) {
    if (!oneLineKind(field.kind)) return text;
    QString t = oneLine(text);
    if (!field.allowed.isEmpty()) {
        const QRegularExpression one(QStringLiteral("^[%1]$").arg(field.allowed));
        QString kept;
        kept.reserve(t.size());
        for (QChar c : t) {
            const auto allowed = [&](QChar x) { return one.match(QString(x)).hasMatch(); };
            if (allowed(c)) {
                kept += c;
                continue;
            }
            // Full-width forms of ASCII (U+FF01..U+FF5E) and the ideographic space.
            QChar half;
            // For example, U+FF11 gives 0xFF11 - 0xFF01 + 0x21 = 0x31, the digit 1.
            if (c.unicode() >= 0xFF01 && c.unicode() <= 0xFF5E)
                half = QChar(c.unicode() - 0xFF01 + 0x21);
            else if (c.unicode() == 0x3000)
                half = QLatin1Char(' ');
            if (!half.isNull() && allowed(half)) kept += half;
        }
        t = kept;
    }
    if (field.maxDigits > 0) {
        int digits = 0;
        QString kept;
        for (QChar c : t) {
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            // Separators do not count: with a limit of 3, 1,234 becomes 1,23.
            if (digit && ++digits > field.maxDigits) continue;
            kept += c;
        }
        t = kept;
    }
    // The length cut comes last, so characters dropped above use up no room.
    if (field.maxLength > 0 && t.size() > field.maxLength) t.truncate(field.maxLength);
    return t;
}

} // namespace kaden::fieldinput

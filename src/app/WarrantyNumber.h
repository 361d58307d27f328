#pragma once
#include <QString>
#include <QStringList>

// The warranty certificate number (保証書番号, `yobia`; `hayobia` on a refund
// application): what a clerk finds a contract by. The registration form
// takes it under these rules, and every list that shows it keeps room for
// the longest one they allow.
namespace kaden::warranty {

// Characters the form takes (a character-class body) and at most how many.
inline const QString kNumberCharacters = QStringLiteral("0-9A-Za-z,\\-");
inline constexpr int kNumberMaxLength = 16;

// The longest numbers the form takes, one per character it allows: the
// widest of them in a font is the room a column needs to show any number
// whole.
inline QStringList longestNumbers() {
    QStringList out;
    const auto run = [&out](QChar from, QChar to) {
        for (char16_t c = from.unicode(); c <= to.unicode(); ++c) out << QString(kNumberMaxLength, QChar(c));
    };
    run(u'0', u'9');
    run(u'A', u'Z');
    run(u'a', u'z');
    out << QString(kNumberMaxLength, u',') << QString(kNumberMaxLength, u'-');
    return out;
}

} // namespace kaden::warranty

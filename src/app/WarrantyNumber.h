#pragma once
#include <QString>
#include <QStringList>

// The warranty certificate number (保証書番号, `yobia`; `hayobia` on a refund
// application): what a clerk finds a contract by. The registration form
// takes these characters, with no bound on the length (a maker's number is
// stored as printed); every list that shows it keeps room for numbers of up
// to kNumberRoomFor characters, and a longer one is cut with its tooltip.
namespace kaden::warranty {

// Characters the form takes (a character-class body), and how long a number
// the lists show whole (the longest part the head office's number search
// indexes).
inline const QString kNumberCharacters = QStringLiteral("0-9A-Za-z,\\-");
inline constexpr int kNumberRoomFor = 16;

// Numbers of kNumberRoomFor characters, one per character the form takes:
// the widest of them in a font is the room a column needs to show any such
// number whole.
inline QStringList longestNumbers() {
    QStringList out;
    const auto run = [&out](QChar from, QChar to) {
        for (char16_t c = from.unicode(); c <= to.unicode(); ++c) out << QString(kNumberRoomFor, QChar(c));
    };
    run(u'0', u'9');
    run(u'A', u'Z');
    run(u'a', u'z');
    out << QString(kNumberRoomFor, u',') << QString(kNumberRoomFor, u'-');
    return out;
}

} // namespace kaden::warranty

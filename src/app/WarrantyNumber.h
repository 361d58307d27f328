#pragma once
#include <QString>

// The warranty certificate number (保証書番号, `yobia`; `hayobia` on a refund
// application): what a clerk finds a contract by. The registration form
// takes these characters, with no bound on the length (a maker's number is
// stored as printed); every list that shows it shows whole each number of
// up to kNumberRoomFor characters it holds (the column is as wide as the
// widest of them, RowColumn::wholeUpTo), and cuts a longer one with its
// tooltip.
namespace kaden::warranty {

// Characters the form takes (a character-class body), and how long a number
// the lists show whole (the longest part the head office's number search
// indexes).
inline const QString kNumberCharacters = QStringLiteral("0-9A-Za-z,\\-");
inline constexpr int kNumberRoomFor = 16;

} // namespace kaden::warranty

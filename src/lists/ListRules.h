#pragma once
#include "util/Export.h"
#include <QList>
#include <QString>
#include <QStringList>

#include "app/FormTable.h"

// Rules shared by the contract list and the customer search: the search
// kinds with their minimum lengths and titles, the decade values, and the
// texts of the list view.
namespace kaden::lists {

struct KADEN_EXPORT SearchKind {
    QString field;     // the search field of the form
    QString button;    // its button
    QString dorewo;    // the contract field the server searches
    int minLength = 1; // in characters
    QString titleHead; // list title before the word
    QString label;     // what the form calls the field
};

// All six searches of the contract list, in focus order.
KADEN_EXPORT const QList<SearchKind>& searchKinds();
// The four the customer search offers (name, reading, phone, postal code).
KADEN_EXPORT QList<SearchKind> customerSearchKinds();
KADEN_EXPORT const SearchKind* searchKindOfField(const QList<SearchKind>& kinds, const QString& fieldOrButton);

// Each search's field (its minimum length as the placeholder) and its
// button, in the searches' order. With `enterSearches` Enter in a field
// starts its search and the focus stays; without, Enter moves on to the
// field's button, as in any form.
KADEN_EXPORT void addSearches(FormTable& form, const QList<SearchKind>& kinds, bool enterSearches);

// "N文字以上入力してください。"
KADEN_EXPORT QString tooShortText(int minLength);
// The word is too short for the kind.
KADEN_EXPORT bool tooShort(const SearchKind& kind, const QString& word);
// title + "（" + word + "）"
KADEN_EXPORT QString searchTitle(const SearchKind& kind, const QString& word);

// "契約データの一覧表示【" + hyouzibun + "】"
KADEN_EXPORT QString listTitle(const QString& hyouzibun);
// The title of a list of all contracts.
KADEN_EXPORT QString allContractsTitle();
inline constexpr quint32 kTooShortRgb = 0xCC0000;

// Decade values of the contract list when it opens.
struct KADEN_EXPORT ContractDecades {
    QString imanen;   // first year of the selected decade
    QString maenen;   // the decade before when the range covers it, else ""
    QString from, to; // the range shown on the form
};
KADEN_EXPORT ContractDecades contractListDecades(const QString& year, const QString& startnen);
// After a decade D is chosen: D to D + 9, the decade before dropped.
KADEN_EXPORT ContractDecades chosenDecade(const QString& decade);

// The decade the customer search looks at when it opens.
KADEN_EXPORT QString customerSearchDecade(const QString& year, const QString& startnen);

} // namespace kaden::lists

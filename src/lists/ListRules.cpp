/*
 * Holds the search table and the pure functions that judge a search word, compose titles and work
 * out which decades a list covers. Nothing here keeps state apart from the constant table: years
 * come in and go out as text and are turned into numbers only for the arithmetic. Screens find a
 * search by its field or button name, test the word against that entry's minimum and take the
 * title from it.
 */
#include "ListRules.h"

#include "app/FormBuilders.h"

#include "util/Numbers.h"

namespace kaden::lists {

const QList<SearchKind>& searchKinds() {
    static const QList<SearchKind> kinds = {
        {QStringLiteral("keibango"), QStringLiteral("keibanbutton"), QStringLiteral("yobia"), 4,
         QStringLiteral("保証書番号検索"), QStringLiteral("保証書番号")},
        {QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("tname"), 1,
         QStringLiteral("名前検索"), QStringLiteral("お名前")},
        {QStringLiteral("yomix"), QStringLiteral("yomibutton"), QStringLiteral("fkana"), 2,
         QStringLiteral("よみ検索"), QStringLiteral("よみ")},
        {QStringLiteral("denwax"), QStringLiteral("denwabutton"), QStringLiteral("denwa"), 4,
         QStringLiteral("電話番号検索"), QStringLiteral("電話番号")},
        {QStringLiteral("yubinwax"), QStringLiteral("yubinbutton"), QStringLiteral("yubin"), 4,
         QStringLiteral("郵便番号検索"), QStringLiteral("郵便番号")},
        {QStringLiteral("syouhin"), QStringLiteral("syouhinbutton"), QStringLiteral("hinme"), 2,
         QStringLiteral("商品で検索"), QStringLiteral("商品名")},
    };
    return kinds;
}

// Selects by the searched contract field, so a search added to the table above also appears here
// unless its `dorewo` is excluded. The table's order is kept.
QList<SearchKind> customerSearchKinds() {
    QList<SearchKind> out;
    for (const SearchKind& k : searchKinds())
        if (k.dorewo != QLatin1String("yobia") && k.dorewo != QLatin1String("hinme")) out << k;
    return out;
}

// The result points into `kinds`, so the list must outlive it; do not pass the temporary from
// customerSearchKinds().
const SearchKind* searchKindOfField(const QList<SearchKind>& kinds, const QString& fieldOrButton) {
    for (const SearchKind& k : kinds)
        if (k.field == fieldOrButton || k.button == fieldOrButton) return &k;
    return nullptr;
}

QString tooShortText(int minLength) {
    return QString::number(minLength) + QStringLiteral("文字以上入力してください。");
}

// Nothing is trimmed, so spaces count as characters. An empty word fails even the lowest minimum
// in the table, 1.
bool tooShort(const SearchKind& kind, const QString& word) {
    // Characters as the user sees them: a surrogate pair is one.
    return word.toUcs4().size() < kind.minLength;
}

QString searchTitle(const SearchKind& kind, const QString& word) {
    return kind.titleHead + QStringLiteral("（") + word + QStringLiteral("）");
}

QString listTitle(const QString& hyouzibun) {
    return QStringLiteral("契約データの一覧表示【") + hyouzibun + QStringLiteral("】");
}

QString allContractsTitle() {
    return QStringLiteral("10年分全て");
}

namespace {
int yearNumber(const QString& y) {
    return int(num(y));
}
QString lastDigit(const QString& y) {
    return y.isEmpty() ? QString() : y.right(1);
}
} // namespace

// For 2023 with a start year of 2005, `imanen` is 2020, `maenen` is 2010 and the range runs from
// 2010 to 2023. For 2028 the last digit rules out the earlier decade, and the range is the full
// 2020 to 2029.
ContractDecades contractListDecades(const QString& year, const QString& startnen) {
    ContractDecades d;
    d.imanen = decade(year);
    const QString startDecade = decade(startnen);
    const QString last = lastDigit(year);
    // In the first eight years of a decade the list also covers the one before.
    if (!last.isEmpty() && last.at(0).isDigit() && last.at(0).digitValue() < 8)
        d.maenen = QString::number(yearNumber(d.imanen) - 10);
    // A start year in the current decade means there is no earlier decade to cover: 2023 with a
    // start of 2021 gives 2020 to 2029. This must run before the range is chosen, which depends on
    // `maenen`.
    if (startDecade == d.imanen) d.maenen.clear();
    if (!d.maenen.isEmpty()) {
        d.from = d.maenen;
        d.to = year;
    } else {
        d.from = d.imanen;
        d.to = QString::number(yearNumber(d.imanen) + 9);
    }
    return d;
}

ContractDecades chosenDecade(const QString& decadeStart) {
    return {decadeStart, QString(), decadeStart, QString::number(yearNumber(decadeStart) + 9)};
}

// Early in a decade the search looks at the one before, where the past contracts are. 2020 with a
// start of 2015 gives 2010; 2021 gives 2010 too, unless the start year was 2020, when it stays at
// 2020. A start year equal to `year` keeps the current decade.
QString customerSearchDecade(const QString& year, const QString& startnen) {
    int imanen = yearNumber(decade(year));
    if (startnen != year) {
        const QString last = lastDigit(year);
        if (last == QLatin1String("0"))
            imanen -= 10;
        else if (last == QLatin1String("1") && yearNumber(startnen) != yearNumber(year) - 1)
            imanen -= 10;
    }
    return QString::number(imanen);
}

void addSearches(FormTable& f, const QList<SearchKind>& kinds, bool enterSearches) {
    for (const SearchKind& k : kinds) {
        FieldSpec field = form::withPlaceholder(form::text(k.field, k.label),
                                                QString::number(k.minLength) + QStringLiteral("文字以上"));
        // Set on the field only; the button directly after it is where Enter moves when this is
        // false.
        field.ownEnter = enterSearches;
        f << field << form::button(k.button, QStringLiteral("検索"));
    }
}

} // namespace kaden::lists

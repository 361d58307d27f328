// The rules the two list screens share: decade values and search lengths.
#include "app/DatePickers.h"
#include "lists/ListRules.h"

#include <QTest>

using namespace kaden::lists;

// These tests call plain functions with strings and compare the results with table columns; no
// list or reply map is involved. Years go in and come out as text, and an empty string means that
// no decade is given.
class ListRulesTest : public QObject {
    Q_OBJECT
private slots:
    void contractDecades_data();
    void contractDecades();
    void customerDecade_data();
    void customerDecade();
    void searchLengths_data();
    void searchLengths();
};

// The previous decade is covered when the year ends in 0, 5 or 7 here, but not for 8 or 9, and
// only if the data starts in an earlier decade. With it, the range runs from maenen to the year
// itself, as in 2010 to 2025. Without it, the range is the whole decade, as in 2020 to 2029.
void ListRulesTest::contractDecades_data() {
    // clang-format off
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("startnen");
    QTest::addColumn<QString>("imanen");
    QTest::addColumn<QString>("maenen");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    // The choices run from the decade of the year down to the decade holding startnen, newest
    // first: 2025 with 2008 gives 2020, 2010 and 2000.
    QTest::addColumn<QStringList>("decades");

    QTest::newRow("year ending in 5 covers the decade before") << "2025" << "2008" << "2020" << "2010" << "2010"
        << "2025" << QStringList{"2020", "2010", "2000"};
    QTest::newRow("year ending in 0") << "2030" << "2015" << "2030" << "2020" << "2020" << "2030"
        << QStringList{"2030", "2020", "2010"};
    QTest::newRow("year ending in 7") << "2027" << "2019" << "2020" << "2010" << "2010" << "2027"
        << QStringList{"2020", "2010"};
    QTest::newRow("year ending in 8: one decade") << "2028" << "2015" << "2020" << "" << "2020" << "2029"
        << QStringList{"2020", "2010"};
    QTest::newRow("year ending in 9") << "2019" << "2001" << "2010" << "" << "2010" << "2019"
        << QStringList{"2010", "2000"};
    QTest::newRow("data begins in this decade") << "2025" << "2021" << "2020" << "" << "2020" << "2029"
        << QStringList{"2020"};
    QTest::newRow("start year is this year") << "2024" << "2024" << "2020" << "" << "2020" << "2029"
        << QStringList{"2020"};
    // clang-format on
}

void ListRulesTest::contractDecades() {
    QFETCH(QString, year);
    QFETCH(QString, startnen);
    const ContractDecades d = contractListDecades(year, startnen);
    QTEST(d.imanen, "imanen");
    QTEST(d.maenen, "maenen");
    QTEST(d.from, "from");
    QTEST(d.to, "to");
    QTEST(kaden::pickers::decadesDown(year, startnen), "decades");

    // Choosing a decade drops the one before, even the one covered at opening.
    const ContractDecades chosen = chosenDecade(d.imanen);
    QCOMPARE(chosen.maenen, QString());
    QCOMPARE(chosen.from, d.imanen);
    QCOMPARE(chosen.to, QString::number(d.imanen.toInt() + 9));
}

// This rule gives a single decade and steps back for fewer years than the contract list. 2020 and
// 2021 go to 2010 when the data starts before 2020, while 2022 stays in 2020 even with data from
// 2010.
void ListRulesTest::customerDecade_data() {
    // clang-format off
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("startnen");
    QTest::addColumn<QString>("imanen");
    QTest::newRow("2020 from 2015: the decade before") << "2020" << "2015" << "2010";
    QTest::newRow("2021 from 2020: this decade") << "2021" << "2020" << "2020";
    QTest::newRow("2021 from 2018: the decade before") << "2021" << "2018" << "2010";
    QTest::newRow("2020 from 2020: data only now") << "2020" << "2020" << "2020";
    QTest::newRow("2022 from 2010: this decade") << "2022" << "2010" << "2020";
    QTest::newRow("2021 from 2021") << "2021" << "2021" << "2020";
    // clang-format on
}

void ListRulesTest::customerDecade() {
    QFETCH(QString, year);
    QFETCH(QString, startnen);
    QTEST(customerSearchDecade(year, startnen), "imanen");
}

// Each field has its own minimum, tested one character below it and exactly at it. A refused word
// has only a message and an accepted one only a title, so the other column is left empty.
void ListRulesTest::searchLengths_data() {
    // clang-format off
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");

    QTest::newRow("warranty number 3") << "keibango" << "A12" << true << "4文字以上入力してください。" << "";
    QTest::newRow("warranty number 4") << "keibango" << "A123" << false << "" << "保証書番号検索（A123）";
    QTest::newRow("name empty") << "namaex" << "" << true << "1文字以上入力してください。" << "";
    QTest::newRow("name 1") << "namaex" << "山" << false << "" << "名前検索（山）";
    QTest::newRow("reading 1") << "yomix" << "や" << true << "2文字以上入力してください。" << "";
    QTest::newRow("reading 2") << "yomix" << "やま" << false << "" << "よみ検索（やま）";
    QTest::newRow("phone 3") << "denwax" << "031" << true << "4文字以上入力してください。" << "";
    QTest::newRow("phone 4") << "denwax" << "0312" << false << "" << "電話番号検索（0312）";
    QTest::newRow("postal 3") << "yubinwax" << "105" << true << "4文字以上入力してください。" << "";
    // The hyphen counts as a character, so "105-" reaches the minimum of 4.
    QTest::newRow("postal 4") << "yubinwax" << "105-" << false << "" << "郵便番号検索（105-）";
    QTest::newRow("product 1") << "syouhin" << "冷" << true << "2文字以上入力してください。" << "";
    QTest::newRow("product 2") << "syouhin" << "冷蔵" << false << "" << "商品で検索（冷蔵）";
    // This character takes two UTF-16 units in a QString. Counting units would give 2 and let the
    // word pass the minimum of 2; counting characters gives 1 and refuses it.
    QTest::newRow("a character outside the basic plane counts once") << "yomix" << QString::fromUcs4(U"𠮷") << true
        << "2文字以上入力してください。" << "";
    // clang-format on
}

void ListRulesTest::searchLengths() {
    QFETCH(QString, field);
    QFETCH(QString, word);
    QFETCH(bool, refused);
    const SearchKind* kind = searchKindOfField(searchKinds(), field);
    // The kind comes back as a pointer. QVERIFY leaves the test here if the field is unknown,
    // before the pointer is used below.
    QVERIFY(kind);
    QCOMPARE(tooShort(*kind, word), refused);
    // Only the text that belongs to the outcome is compared. The number in the message comes from
    // the minLength of the kind, so the message cannot drift from the limit applied.
    if (refused)
        QTEST(tooShortText(kind->minLength), "message");
    else
        QTEST(searchTitle(*kind, word), "title");
}

QTEST_GUILESS_MAIN(ListRulesTest)
#include "ListRulesTest.moc"

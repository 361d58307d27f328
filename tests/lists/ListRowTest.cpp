// Rows over a block held in a reply map: what each row shows, which buttons
// it offers, its marks, and the highlight bars of a list.
#include "lists/ContractRows.h"
#include "app/ListRow.h"
#include "app/HighlightBar.h"
#include "app/PagedList.h"

#include <QHash>
#include <QTest>

using namespace kaden;

namespace {

// A block of `count` contracts as the list read returns it, field f of
// record i under the key f + i.
struct Block {
    // Records count from 1, so the name of the first record sits under "tname1".
    QHash<QString, QString> map;
    // Settings are looked up by the bare key, with no record number. The map stays empty unless a
    // test fills it, and a setting that is not there reads as an empty string.
    QHash<QString, QString> settings;

    // Inserting replaces what the key already held, so a test can start from contracts() and then
    // overwrite single fields of one record.
    void set(int i, const QString& field, const QString& value) {
        map.insert(field + QString::number(i), value);
    }
    // The lambda holds a pointer to this Block and looks the key up at each call. The Block must
    // therefore outlive the reader, and a value set after the reader was made is still seen. An
    // absent key gives an empty string rather than an error.
    KeyReader mapyomu() const {
        return [this](const QString& k) { return map.value(k); };
    }
    KeyReader setuyomu() const {
        return [this](const QString& k) { return settings.value(k); };
    }
    // Fills records 1 to count with just a name and a yobif of "1". That yobif keeps
    // harakakubutton enabled, so a test that wants it disabled has to write "0" itself; the other
    // fields read as missing.
    static Block contracts(int count) {
        Block b;
        for (int i = 1; i <= count; ++i) {
            b.set(i, QStringLiteral("tname"), QStringLiteral("客%1").arg(i));
            b.set(i, QStringLiteral("yobif"), QStringLiteral("1"));
        }
        return b;
    }
};

} // namespace

// Qt Test calls the private slots itself. A slot ending in _data fills a table, and the slot of
// the same name without the suffix then runs once per table row. The class has no data members, so
// no test depends on what another left behind.
class ListRowTest : public QObject {
    Q_OBJECT
private slots:
    void rowNumberFromName_data();
    void rowNumberFromName();
    void contractRowFields();
    void customerRowFields();
    void rowsPastTotalAreEmpty();
    void contractButtons_data();
    void contractButtons();
    void refundHistoryDisabledOnlyWhereNoRefund();
    void marksFollowTheRecord_data();
    void marksFollowTheRecord();
    void handoverOfTheButtons();
    void highlightOneBarAtATime();
    void highlightCycle();
};

// Row numbers start at 1, which leaves 0 free to mean "not a row name". A name without digits and
// a name with another prefix must both end up there.
void ListRowTest::rowNumberFromName_data() {
    // clang-format off
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("n");
    QTest::newRow("var1") << "var1" << 1;
    QTest::newRow("var16") << "var16" << 16;
    QTest::newRow("no digits") << "var" << 0;
    QTest::newRow("other name") << "row3" << 0;
    // clang-format on
}

void ListRowTest::rowNumberFromName() {
    QFETCH(QString, name);
    QTEST(rowNumber(name), "n");
    // The way back is checked for real row names only: "var16" gives 16 and 16 gives "var16"
    // again, while 0 has no name to return to.
    if (rowNumber(name) > 0) QCOMPARE(rowName(rowNumber(name)), name);
}

void ListRowTest::contractRowFields() {
    // Second block, second page: row 3 shows record 16 + 3 = 19, ordinal 79.
    Block b = Block::contracts(60);
    b.set(19, QStringLiteral("tname"), QStringLiteral("山田 花子"));
    b.set(19, QStringLiteral("yobia"), QStringLiteral("AB-1234"));
    b.set(19, QStringLiteral("hinme"), QStringLiteral("冷蔵庫"));
    b.set(19, QStringLiteral("sumai"), QStringLiteral("東京都港区1-2-3"));
    b.set(19, QStringLiteral("yobif"), QStringLiteral("2"));
    b.set(19, QStringLiteral("kinga"), QStringLiteral("120000"));
    b.set(19, QStringLiteral("yobih"), QStringLiteral("35000"));
    b.set(19, QStringLiteral("hoyuu"), QStringLiteral("2029"));
    b.set(19, QStringLiteral("hoyut"), QStringLiteral("6"));
    b.set(19, QStringLiteral("hoyun"), QStringLiteral("14"));
    PagedList list(16);
    // The first block read puts the page back to the start, so kihon must be set after this call.
    // Writing mainbase and kihon by hand reaches page 2 of block 2 without pressing through the
    // pages before it.
    list.takeFirstBlock(60, 150);
    list.mainbase = 60;
    list.kihon = 16;

    const RowState r = evaluateRow(contractRow(), 3, list, b.mapyomu(), b.setuyomu());
    QCOMPARE(r.record, 19);
    QCOMPARE(r.field("no"), QStringLiteral("79"));
    QCOMPARE(r.field("tname"), QStringLiteral("山田 花子"));
    QCOMPARE(r.field("yobia"), QStringLiteral("AB-1234"));
    QCOMPARE(r.field("hinme"), QStringLiteral("冷蔵庫"));
    QCOMPARE(r.field("sumai"), QStringLiteral("東京都港区1-2-3"));
    QCOMPARE(r.field("yobif"), QStringLiteral("2"));
    // This field is worked out, not copied from the reply: kinga less yobih, here 120000 - 35000 =
    // 85000.
    QCOMPARE(r.field("yobihx"), QStringLiteral("85000"));
    // Joined from hoyuu, hoyut and hoyun with the date characters between them.
    QCOMPARE(r.field("hsyoukikan"), QStringLiteral("2029年6月14日"));

    // Missing keys read as "" and an empty refund total counts as 0.
    const RowState bare = evaluateRow(contractRow(), 4, list, b.mapyomu(), b.setuyomu());
    QCOMPARE(bare.field("yobia"), QString());
    QCOMPARE(bare.field("yobihx"), QStringLiteral("0"));
    // The three date characters are fixed text, so they remain when the year, month and day are
    // all missing.
    QCOMPARE(bare.field("hsyoukikan"), QStringLiteral("年月日"));
}

// A customer row uses some of the same field names with other sources. Its yobia is the date
// snenw/stuki/sniti without zero padding, 2024/3/9, whereas the contract row shows the yobia value
// of the reply.
void ListRowTest::customerRowFields() {
    Block b;
    b.set(2, QStringLiteral("tname"), QStringLiteral("佐藤 一郎"));
    b.set(2, QStringLiteral("snenw"), QStringLiteral("2024"));
    b.set(2, QStringLiteral("stuki"), QStringLiteral("3"));
    b.set(2, QStringLiteral("sniti"), QStringLiteral("9"));
    b.set(2, QStringLiteral("hinme"), QStringLiteral("洗濯機"));
    b.set(2, QStringLiteral("sumai"), QStringLiteral("大阪市"));
    b.set(2, QStringLiteral("hoyuu"), QStringLiteral("2032"));
    b.set(2, QStringLiteral("hoyut"), QStringLiteral("3"));
    b.set(2, QStringLiteral("hoyun"), QStringLiteral("8"));
    PagedList list(16);
    list.takeFirstBlock(2, 2);

    const RowState r = evaluateRow(customerRow(), 2, list, b.mapyomu(), b.setuyomu());
    QCOMPARE(r.field("no"), QStringLiteral("2"));
    QCOMPARE(r.field("tname"), QStringLiteral("佐藤 一郎"));
    QCOMPARE(r.field("yobia"), QStringLiteral("2024/3/9"));
    QCOMPARE(r.field("hinme"), QStringLiteral("洗濯機"));
    QCOMPARE(r.field("sumai"), QStringLiteral("大阪市"));
    QCOMPARE(r.field("hsyoukikan"), QStringLiteral("2032年3月8日"));
    // No settings were filled in, so this button must be enabled without them. The button of the
    // same name in a contract row does depend on settings.
    QVERIFY(r.isEnabled("directbutton"));
}

// 40 records with kihon at 32 leave 8 for this page: row 8 is record 40, and row 9 would be record
// 41, past the total. The page still has 16 row states, the last 8 of them empty.
void ListRowTest::rowsPastTotalAreEmpty() {
    Block b = Block::contracts(40);
    // With both settings at "1", a row that merely had blank values would still offer its buttons,
    // as the "refund count missing" case of contractButtons shows. A disabled button below can
    // thus only come from the row being empty.
    b.settings = {{"setuyobiy", "1"}, {"setuyobie", "1"}};
    PagedList list(16);
    list.takeFirstBlock(40, 40);
    list.kihon = 32;
    const QList<RowState> page = evaluatePage(contractRow(), 16, list, b.mapyomu(), b.setuyomu());
    QCOMPARE(page.size(), 16);
    for (const RowState& r : page) {
        if (r.n <= 8) {
            QCOMPARE(r.record, 32 + r.n);
            QCOMPARE(r.field("tname"), QStringLiteral("客%1").arg(32 + r.n));
        } else {
            QVERIFY(r.empty());
            QVERIFY(r.fields.isEmpty());
            for (const RowButton& btn : contractRow().buttons)
                QVERIFY(!r.isEnabled(btn.name));
        }
    }
}

// Each setting acts on its own button. modoshibutton needs setuyobiy to be "1", so an empty
// setting closes it as "0" does. directbutton needs setuyobie at "1" and is closed while syokiwa
// is "1"; an empty or "0" syokiwa leaves it open. harakakubutton looks at the record's yobif
// alone.
void ListRowTest::contractButtons_data() {
    // clang-format off
    QTest::addColumn<QString>("setuyobiy");
    QTest::addColumn<QString>("setuyobie");
    QTest::addColumn<QString>("syokiwa");
    QTest::addColumn<QString>("yobif");
    QTest::addColumn<bool>("modoshi");
    QTest::addColumn<bool>("harakaku");
    QTest::addColumn<bool>("direct");

    QTest::newRow("all open") << "1" << "1" << "" << "1" << true << true << true;
    QTest::newRow("refunds closed") << "0" << "1" << "" << "1" << false << true << true;
    QTest::newRow("refunds setting empty") << "" << "1" << "0" << "3" << false << true << true;
    QTest::newRow("year-change set-up not done") << "1" << "0" << "" << "1" << false << true << false;
    QTest::newRow("year-change set-up running") << "1" << "1" << "1" << "1" << false << true << false;
    QTest::newRow("no refund yet") << "1" << "1" << "" << "0" << true << false << true;
    // Only a yobif of exactly "0" disables the button. A missing count is not taken as zero, so
    // harakakubutton stays enabled here.
    QTest::newRow("refund count missing") << "1" << "1" << "" << "" << true << true << true;
    // clang-format on
}

void ListRowTest::contractButtons() {
    QFETCH(QString, setuyobiy);
    QFETCH(QString, setuyobie);
    QFETCH(QString, syokiwa);
    QFETCH(QString, yobif);

    Block b;
    b.set(1, QStringLiteral("tname"), QStringLiteral("x"));
    b.set(1, QStringLiteral("yobif"), yobif);
    b.settings = {{"setuyobiy", setuyobiy}, {"setuyobie", setuyobie}, {"syokiwa", syokiwa}};
    PagedList list(16);
    list.takeFirstBlock(1, 1);

    const RowState r = evaluateRow(contractRow(), 1, list, b.mapyomu(), b.setuyomu());
    // kakuninbutton is checked without a table column because it is enabled in all the cases,
    // whatever the settings or the count.
    QVERIFY(r.isEnabled("kakuninbutton"));
    QTEST(r.isEnabled("modoshibutton"), "modoshi");
    QTEST(r.isEnabled("harakakubutton"), "harakaku");
    QTEST(r.isEnabled("directbutton"), "direct");

    // The colours are read from the row kind, not from the evaluated row, so they are the same
    // whether a button is enabled or not.
    const QHash<QString, quint32> colours = {{"kakuninbutton", 0x0066FF},
                                             {"modoshibutton", 0xCC0000},
                                             {"harakakubutton", 0x009900},
                                             {"directbutton", 0x009900}};
    for (auto it = colours.cbegin(); it != colours.cend(); ++it)
        QCOMPARE(contractRow().button(it.key())->textColour, it.value());
}

// Exactly 16 records fill the page, so no row is disabled for being empty. Only record 5 has a
// yobif of "0", which shows that one row's value does not spill over to its neighbours.
void ListRowTest::refundHistoryDisabledOnlyWhereNoRefund() {
    Block b = Block::contracts(16);
    b.set(5, QStringLiteral("yobif"), QStringLiteral("0"));
    PagedList list(16);
    list.takeFirstBlock(16, 16);
    const QList<RowState> page = evaluatePage(contractRow(), 16, list, b.mapyomu(), b.setuyomu());
    for (const RowState& r : page)
        QCOMPARE(r.isEnabled("harakakubutton"), r.n != 5);
}

// A mark shows only when its field is exactly "1": yobi1 drives hanbaimark and yobi5 drives
// mikakuninmark, independently of each other. "01" and "2" are there to catch a comparison by
// number or by "not empty".
void ListRowTest::marksFollowTheRecord_data() {
    // clang-format off
    QTest::addColumn<QString>("yobi1");
    QTest::addColumn<QString>("yobi5");
    QTest::addColumn<bool>("ownStore");
    QTest::addColumn<bool>("unconfirmed");
    QTest::newRow("both") << "1" << "1" << true << true;
    QTest::newRow("own store only") << "1" << "0" << true << false;
    QTest::newRow("unconfirmed only") << "" << "1" << false << true;
    QTest::newRow("neither") << "0" << "" << false << false;
    QTest::newRow("not exactly 1") << "01" << "2" << false << false;
    // clang-format on
}

void ListRowTest::marksFollowTheRecord() {
    QFETCH(QString, yobi1);
    QFETCH(QString, yobi5);
    // Record 1 carries both marks; the row must drop them when it moves on
    // to the record under test.
    Block b = Block::contracts(17);
    b.set(1, QStringLiteral("yobi1"), QStringLiteral("1"));
    b.set(1, QStringLiteral("yobi5"), QStringLiteral("1"));
    b.set(17, QStringLiteral("yobi1"), yobi1);
    b.set(17, QStringLiteral("yobi5"), yobi5);
    PagedList list(16);
    // 17 records are the fewest that give a second page of 16. Pressing next moves kihon from 0 to
    // 16, so row 1 goes from record 1 to record 17.
    list.takeFirstBlock(17, 17);
    QVERIFY(evaluateRow(contractRow(), 1, list, b.mapyomu(), b.setuyomu()).markShown("hanbaimark"));
    list.press(PagedList::Button::tugibutton);
    const RowState r = evaluateRow(contractRow(), 1, list, b.mapyomu(), b.setuyomu());
    QCOMPARE(r.record, 17);
    QTEST(r.markShown("hanbaimark"), "ownStore");
    QTEST(r.markShown("mikakuninmark"), "unconfirmed");
}

void ListRowTest::handoverOfTheButtons() {
    Block b;
    const QHash<QString, QString> rec = {
        {"idnow", "778"},      {"kanri", "家電のタナカ"}, {"snenw", "2024"}, {"stuki", "11"},
        {"yobi3", "2024"},     {"yobi4", "2025"},         {"maker", "東栄電機"}, {"hinme", "冷蔵庫"},
        {"tname", "山田"},     {"yobih", "5000"},         {"sumai", "港区"}, {"denwa", "03-1111"},
        {"yubin", "105-0001"}, {"fkana", "やまだ"}};
    for (auto it = rec.cbegin(); it != rec.cend(); ++it)
        b.set(20, it.key(), it.value());
    PagedList list(16);
    list.takeFirstBlock(60, 60);
    // Row 4 on the second page is record 16 + 4 = 20, the one filled above. Handing over the
    // values of record 4 would give empty strings.
    list.kihon = 16;
    const Record r = recordOfRow(4, list, b.mapyomu());
    QCOMPARE(r.index(), 20);

    // Collects what a button writes, target name to value. The whole map is compared afterwards,
    // so an extra target fails the test just as a missing or wrong one does.
    auto handed = [&](const RowKind& kind, const char* button) {
        QHash<QString, QString> out;
        applyHandover(*kind.button(QLatin1String(button)), r,
                      [&](const QString& t, const QString& v) { out.insert(t, v); });
        return out;
    };
    // Shared by two buttons. The targets have names of their own: kanri goes to namedawa, idnow to
    // idnowa, snenw to nenwa and stuki to tukiwa.
    const QHash<QString, QString> four = {
        {"namedawa", "家電のタナカ"}, {"idnowa", "778"}, {"nenwa", "2024"}, {"tukiwa", "11"}};
    QCOMPARE(handed(contractRow(), "kakuninbutton"), four);
    QCOMPARE(handed(contractRow(), "modoshibutton"), four);
    QCOMPARE(handed(contractRow(), "harakakubutton"), (QHash<QString, QString>{{"idnowa", "778"},
                                                                               {"namedawa", "家電のタナカ"},
                                                                               {"nendo1", "2024"},
                                                                               {"nendo2", "2025"},
                                                                               {"makermei", "東栄電機"},
                                                                               {"syouhinmei", "冷蔵庫"},
                                                                               {"hatnamewa", "山田"},
                                                                               {"ruikeimodoshi", "5000"}}));
    // Here the targets keep the names of the reply fields, and the customer row below must hand
    // over the same five.
    QCOMPARE(handed(contractRow(), "directbutton"), (QHash<QString, QString>{{"tname", "山田"},
                                                                             {"sumai", "港区"},
                                                                             {"denwa", "03-1111"},
                                                                             {"yubin", "105-0001"},
                                                                             {"fkana", "やまだ"}}));
    QCOMPARE(handed(customerRow(), "directbutton"), (QHash<QString, QString>{{"tname", "山田"},
                                                                             {"sumai", "港区"},
                                                                             {"denwa", "03-1111"},
                                                                             {"yubin", "105-0001"},
                                                                             {"fkana", "やまだ"}}));
}

void ListRowTest::highlightOneBarAtATime() {
    HighlightBars bars(16, 6);
    bars.pointerEntered(3);
    bars.tick();
    QCOMPARE(bars.animatingCount(), 1);
    // From a button of row 3 to one of row 7, in the order Qt delivers it.
    bars.pointerLeft(3);
    bars.pointerEntered(7);
    QCOMPARE(bars.animatingCount(), 1);
    QVERIFY(bars.bar(7).animating());
    QCOMPARE(bars.bar(3).step(), 0);
    // A lost leave event still leaves one bar.
    bars.pointerEntered(9);
    // 20 ticks run well past the 6 steps of a bar, so the bar of row 9 must still be animating
    // after it has started over, and the bar of row 7 must not come back.
    for (int k = 0; k < 20; ++k)
        bars.tick();
    QCOMPARE(bars.animatingCount(), 1);
    QVERIFY(bars.bar(9).animating());
    bars.pointerLeft(9);
    QCOMPARE(bars.animatingCount(), 0);
}

// Follows one bar of 4 steps. Step 0 is the resting state and lies outside the loop: after step 4
// the bar goes to 1, not to 0.
void ListRowTest::highlightCycle() {
    HighlightBar bar(4);
    bar.tick();
    QCOMPARE(bar.step(), 0); // rests without the flag
    bar.pointerEntered();
    QCOMPARE(bar.step(), HighlightBar::play);
    QList<int> steps;
    for (int k = 0; k < 8; ++k) {
        bar.tick();
        steps << bar.step();
    }
    // Plays to the last step and repeats from `play` while the flag is 1.
    QCOMPARE(steps, (QList<int>{2, 3, 4, 1, 2, 3, 4, 1}));
    // One more tick takes the bar from step 1 to step 2, so the pointer leaves in the middle of a
    // run. The bar must drop to 0 at once instead of playing to the end, and later ticks must not
    // start it again.
    bar.tick();
    bar.pointerLeft();
    QCOMPARE(bar.step(), 0);
    bar.tick();
    QCOMPARE(bar.step(), 0);
    QVERIFY(!bar.pinkbarwa());
}

// The guiless main creates a QCoreApplication, so the tests run without a display. The moc include
// after it is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(ListRowTest)
#include "ListRowTest.moc"

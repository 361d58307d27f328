// The contract list and search with real widgets against the stand-in head
// office: the searches and their minimum lengths, paging through blocks
// (counting the reads the server received), the rows' buttons and marks,
// and what a page move paints.
#include "lists/ContractRows.h"
#include "ListFixture.h"

#include "contracts/RegistrationScreen.h"
#include "app/ListRowsView.h"

#include <QPainter>
#include <QScreen>
#include <QStyle>

using namespace kaden;
using namespace kaden::test;
using State = ContractListScreen::State;

namespace {
// 150 contracts named 百五十件k; every third carries the own-store mark,
// every fourth the unconfirmed mark, every fifth has had no refund yet.
void addHundredFifty(ListFixture& f) {
    // All 150 contracts are added inside one transaction of the office's store, through the same
    // add() the other tests use. They go in from 1 to 150 and lists show the newest first, so
    // contract 150 becomes ordinal 1.
    f.server.office().store().transaction([&] {
        // The number W150-k lets a test get k back from a displayed row, and rowButtonsAndMarks
        // works out the expected marks from it, so the format and the divisors here must change
        // together with that test. Contract 60 divides by 3, 4 and 5 and so has both marks and no
        // refund; contract 149 has neither mark and has had a refund.
        for (int k = 1; k <= 150; ++k) {
            ContractSpec c{QStringLiteral("百五十件%1").arg(k), QStringLiteral("W150-%1").arg(k)};
            c.more = {{"yobi1", k % 3 == 0 ? "1" : "0"},
                      {"yobi5", k % 4 == 0 ? "1" : "0"},
                      {"yobif", k % 5 == 0 ? "0" : "2"}};
            f.add(c);
        }
    });
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and nearly all of them work on
// the one fixture made in initTestCase, so what a test stores or leaves on screen is what the next
// one starts from. Tests that add contracts to that fixture stand after yearListAndCounts, which
// expects exactly 206, and after paging, which expects exact totals for its words. A test that
// closes the list or changes a setting, the address or the window size has to put it back.
class ContractListTest : public QObject {
    Q_OBJECT
private slots:
    // Stores the contracts, logs in and opens the list once for the whole run; the tests that
    // follow rely on the list being open.
    void initTestCase();
    void searchLengths_data();
    void searchLengths();
    void enterKeyStartsSearch();
    void searchFindsNothing();
    void refusedReadShowsTheReason();
    void productPickerFillsTheSearchField();
    void paging_data();
    void paging();
    void hundredFiftyEndToEnd();
    void rowButtonsAndMarks();
    void yearListAndCounts();
    void backAndTop();
    void refundButtonsClosedWithoutSetting();
    void failedReadsLeaveTheListUsable();
    void directRegistrationFromARow();
    void storedTextIsNotMarkup();
    void addressesOfOneTownTellApart();
    void cellsDrawTheirTextAsTheStyleDoes();
    void pageMovesRepaintWhatTheyChange();
    void numberColumnFitsEachBlock();

private:
    bool toForm();
    bool search(const QString& field, const QString& button, const QString& word);
    ListRowsView* rows() { return f->view()->rows(); }
    // Both paging controls have a child called skipbutton, so the button is looked up inside its
    // own control and not in the whole view. Any control name other than listsaki means listmae,
    // and an unknown button name gives a null pointer.
    QPushButton* paging(const char* control, const char* button) {
        return (QLatin1String(control) == QLatin1String("listsaki") ? rows()->listsaki() : rows()->listmae())
            ->findChild<QPushButton*>(QLatin1String(button));
    }
    std::unique_ptr<ListFixture> f;
};

void ContractListTest::initTestCase() {
    // The contracts are stored before the login and before the list opens, so the first counts the
    // form reads already include them: 40 + 16 + 150 = 206.
    f = std::make_unique<ListFixture>();
    f->addMany(QStringLiteral("四十件"), 40, QStringLiteral("W40-"));
    f->addMany(QStringLiteral("十六件"), 16, QStringLiteral("W16-"));
    addHundredFifty(*f);
    QVERIFY(f->login());
    QVERIFY(f->openList());
}

// Brings the screen to the search form from either the list or the form. The back button is
// pressed only from the list; in any other state this just waits. Coming back from the list reads
// the counts again (one kazuyomu, see backAndTop), so a test that counts those reads must take its
// starting number after this call.
bool ContractListTest::toForm() {
    if (f->list()->state() == State::list) f->press(QStringLiteral("modorubutton"));
    return f->waitFor(State::form);
}

// True means only that the form was reached and the screen settled after the press, not that
// anything was found. A word that is too short or matches nothing also gives true, with the state
// still at form, so callers check the state themselves.
bool ContractListTest::search(const QString& field, const QString& button, const QString& word) {
    if (!toForm()) return false;
    f->type(field, word);
    f->press(button);
    return f->settle();
}

void ContractListTest::searchLengths_data() {
    // clang-format off
    QTest::addColumn<QString>("field");
    // For each search button the table gives a word one character below the minimum and one
    // exactly at it. The second must also match a stored contract, because the test expects the
    // list to open: 0011 is found in 105-0011, and けん at the start of けんさく.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("tooShort");
    QTest::addColumn<QString>("enough");
    // The value the request must carry in its dorewo field, which differs for each of the six
    // buttons and tells the head office which column to search.
    QTest::addColumn<QString>("dorewo");
    QTest::addColumn<QString>("message");

    QTest::newRow("warranty number") << "keibango" << "keibanbutton" << "W15" << "W150" << "yobia"
        << "4文字以上入力してください。";
    QTest::newRow("name") << "namaex" << "namaebutton" << "" << "件" << "tname" << "1文字以上入力してください。";
    QTest::newRow("reading") << "yomix" << "yomibutton" << "け" << "けん" << "fkana" << "2文字以上入力してください。";
    QTest::newRow("phone") << "denwax" << "denwabutton" << "555" << "5555" << "denwa" << "4文字以上入力してください。";
    QTest::newRow("postal code") << "yubinwax" << "yubinbutton" << "001" << "0011" << "yubin" << "4文字以上入力してください。";
    QTest::newRow("product") << "syouhin" << "syouhinbutton" << "冷" << "冷蔵" << "hinme" << "2文字以上入力してください。";
    // clang-format on
}

void ContractListTest::searchLengths() {
    QFETCH(QString, field);
    QFETCH(QString, button);
    QFETCH(QString, tooShort);
    QFETCH(QString, enough);
    QFETCH(QString, dorewo);

    // Taken before the short word is tried, so that one number proves both halves: the refused
    // search leaves it unchanged, as nothing was sent, and the accepted one raises it by exactly
    // one.
    const int before = f->count("rirekikensakuyomu");
    QVERIFY(search(field, button, tooShort));
    QCOMPARE(f->list()->state(), State::form);
    // QTEST compares with the message column of the current data row, which is why that column has
    // no QFETCH above.
    QTEST(f->client->app().gaidmc().tyuitext(), "message");
    QCOMPARE(f->client->app().gaidmc().color(), 0xCC0000u);
    QCOMPARE(f->count("rirekikensakuyomu"), before);

    QVERIFY(search(field, button, enough));
    QCOMPARE(f->count("rirekikensakuyomu"), before + 1);
    const auto sent = f->lastFields("rirekikensakuyomu");
    QStringList names;
    for (const auto& p : sent)
        names << p.first;
    // The comparison covers the order of the fields as well as their names, so a field that is
    // added, dropped or moved in the request fails here even if its value is right.
    QCOMPARE(names, (QStringList{"dameda", "command", "ango", "idnowa", "mainkankaku", "mainbase",
                                 "kensakugowa", "dorewo", "imanen", "tannen", "maenen", "end"}));
    QCOMPARE(ListFixture::valueOf(sent, "dorewo"), dorewo);
    QCOMPARE(ListFixture::valueOf(sent, "kensakugowa"), enough);
    QCOMPARE(ListFixture::valueOf(sent, "idnowa"), QStringLiteral("tenpo"));
    // A read asks for a block of 60 contracts, and mainbase 0 is the first block. The list then
    // pages inside that block without asking again, which is what the read counts in paging_data
    // rest on.
    QCOMPARE(ListFixture::valueOf(sent, "mainkankaku"), QStringLiteral("60"));
    QCOMPARE(ListFixture::valueOf(sent, "mainbase"), QStringLiteral("0"));
    // Year 2025: the range covers the decade before.
    QCOMPARE(ListFixture::valueOf(sent, "imanen"), QStringLiteral("2020"));
    QCOMPARE(ListFixture::valueOf(sent, "maenen"), QStringLiteral("2010"));
    QCOMPARE(f->list()->state(), State::list);
}

void ContractListTest::enterKeyStartsSearch() {
    QVERIFY(toForm());
    const int before = f->count("rirekikensakuyomu");
    f->type(QStringLiteral("namaex"), QStringLiteral("四十件"));
    // The key goes straight to the line edit, so the test needs no keyboard focus. The count below
    // must rise by exactly one: a Return that both started the search and pressed a button would
    // send two reads.
    QTest::keyClick(f->find<QLineEdit>(f->view(), QStringLiteral("namaex")), Qt::Key_Return);
    QVERIFY(f->settle());
    QCOMPARE(f->count("rirekikensakuyomu"), before + 1);
    QCOMPARE(f->list()->state(), State::list);
    QCOMPARE(f->list()->fields.value("kenskuhyouzi"),
             QStringLiteral("契約データの一覧表示【名前検索（四十件）】"));
    QCOMPARE(f->list()->fields.value("hyouziy"), QStringLiteral("2010～2025年代"));
    QVERIFY(f->view()->listPage()->isVisible());
}

void ContractListTest::searchFindsNothing() {
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("該当なし")));
    QCOMPARE(f->list()->state(), State::form);
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("登録データが存在しません。"));
    // This differs from the 0xCC0000 of a word that is too short: here the request was sent and
    // answered, and the answer was empty.
    QCOMPARE(f->client->app().gaidmc().color(), 0x990000u);
    QVERIFY(f->view()->formPage()->isVisible());
    QCOMPARE(f->list()->list.mainbase, 0);
}

// A read the head office refuses says why, and the form stays.
void ContractListTest::refusedReadShowsTheReason() {
    // The office now expects another code than the one the client sends, so it refuses the read.
    // The result of search() is not checked and the old code is put back before the first check,
    // because a failing QVERIFY or QCOMPARE returns from the function at once and would leave the
    // tests that follow refused as well.
    f->server.setSetting(QStringLiteral("ango"), QStringLiteral("9999"));
    search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("四十件"));
    f->server.setSetting(QStringLiteral("ango"), QStringLiteral("5678"));
    QCOMPARE(f->list()->state(), State::form);
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("アクセスコードが違います"));
    QCOMPARE(f->client->app().gaidmc().color(), 0x990000u);
    QVERIFY(f->view()->formPage()->isVisible());
}

void ContractListTest::productPickerFillsTheSearchField() {
    QVERIFY(toForm());
    ContractListScreen* l = f->list();
    const QStringList items = l->fields.items(QStringLiteral("syoumeicombo"));
    QCOMPARE(items.value(0), QStringLiteral("検索用の商品名"));
    // Entry 0 is the caption, so the list holds one entry more than the number of product names in
    // the member record. The size check below it keeps items.at(1) in range.
    QCOMPARE(items.size() - 1, f->client->app().memberRecord(QStringLiteral("syumeitotal")).toInt());
    QVERIFY(items.size() > 1);
    auto* field = f->find<QLineEdit>(f->view(), QStringLiteral("syouhin"));
    l->fields.userChoose(QStringLiteral("syoumeicombo"), 1);
    QCOMPARE(field->text(), items.at(1));
    l->fields.userChoose(QStringLiteral("syoumeicombo"), 0); // the caption changes nothing
    QCOMPARE(field->text(), items.at(1));
}

// A block holds 60 contracts and a page 16, so a full block has pages starting at 1, 17, 33 and
// 49, the last with only 12 rows, and the next page starts at 61 in a new block. Only one block is
// held at a time, so going back over a block's edge costs a read again. The skip button is
// expected only where more than one page lies in that direction.
void ContractListTest::paging_data() {
    // clang-format off
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("moves");
    // The read made by the search itself is not counted here. Moving through 40 contracts costs 0,
    // since they fit in one block; reaching block 2 of 150 costs 1, and stepping back into block 1
    // costs another.
    QTest::addColumn<int>("reads"); // list reads the server received for the moves
    QTest::addColumn<int>("first"); // ordinal in row 1
    QTest::addColumn<int>("shown");
    QTest::addColumn<QString>("saki"); // "", "next", "next+skip"
    QTest::addColumn<QString>("mae");  // "", "prev", "prev+skip"

    QTest::newRow("40: page 1") << "四十件" << "" << 0 << 1 << 16 << "next+skip" << "";
    QTest::newRow("40: page 2") << "四十件" << "next" << 0 << 17 << 16 << "next" << "prev";
    QTest::newRow("40: page 3") << "四十件" << "next,next" << 0 << 33 << 8 << "" << "prev+skip";
    QTest::newRow("40: skip to end, skip to start") << "四十件" << "end,start" << 0 << 1 << 16 << "next+skip" << "";
    QTest::newRow("150: next into block 2") << "百五十件" << "next,next,next,next" << 1 << 61 << 16 << "next+skip"
        << "prev+skip";
    QTest::newRow("150: previous back to 49-60") << "百五十件" << "next,next,next,next,prev" << 2 << 49 << 12
        << "next+skip" << "prev+skip";
    // Skipping from block 1 lands on the first page of the last block, 121 to 136, not on the last
    // page. That is why one next page remains and the skip button beside it is gone.
    QTest::newRow("150: skip to end") << "百五十件" << "end" << 1 << 121 << 16 << "next" << "prev+skip";
    QTest::newRow("150: then next, 137-150") << "百五十件" << "end,next" << 1 << 137 << 14 << "" << "prev+skip";
    QTest::newRow("150: skip to start from block 3") << "百五十件" << "end,next,start" << 2 << 1 << 16 << "next+skip"
        << "";
    // Five moves go through 17, 33, 49, 61 and 77, with one read at 61. The skip to the start then
    // leaves block 2 for block 1, which is the second read.
    QTest::newRow("150: skip to start from block 2") << "百五十件" << "next,next,next,next,next,start" << 2 << 1 << 16
        << "next+skip" << "";
    QTest::newRow("exactly 16") << "十六件" << "" << 0 << 1 << 16 << "" << "";
    // clang-format on
}

void ContractListTest::paging() {
    QFETCH(QString, word);
    QFETCH(QString, moves);

    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), word));
    QCOMPARE(f->list()->state(), State::list);
    const int before = f->count("rirekikensakuyomu");
    // Without SkipEmptyParts an empty moves column would still give one empty entry, and that
    // would fall through to the last case below and press the skip button back to the start.
    for (const QString& m : moves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        QPushButton* b = m == QLatin1String("next")   ? paging("listsaki", "tugibutton")
                         : m == QLatin1String("end")  ? paging("listsaki", "skipbutton")
                         : m == QLatin1String("prev") ? paging("listmae", "maebotton")
                                                      : paging("listmae", "skipbutton");
        // Checks that the button is offered before it is pressed, and names the failing move in
        // the message, as one data row can hold up to six of them.
        QVERIFY2(b->isVisibleTo(f->view()), qPrintable(m));
        f->press(b);
        QVERIFY(f->settle());
    }
    QTEST(f->count("rirekikensakuyomu") - before, "reads");
    QTEST(rows()->row(1)->fieldText("no").toInt(), "first");
    // Counts the filled rows and checks that their ordinals run on without a gap from row 1. With
    // first 137, row 14 must show 150, and rows 15 and 16 stay blank and are not counted.
    int shown = 0;
    for (int n = 1; n <= 16; ++n) {
        const QString no = rows()->row(n)->fieldText("no");
        if (no.isEmpty()) continue;
        ++shown;
        QCOMPARE(no.toInt(), rows()->row(1)->fieldText("no").toInt() + n - 1);
    }
    QTEST(shown, "shown");
    // Turns what a paging control shows into the words of the data table: nothing when the whole
    // control is hidden, otherwise the plain direction, with +skip added when its skip button
    // shows. The skip button is asked about relative to its control, so only its own visibility
    // decides.
    auto state = [this](const char* control, const char* second, const QString& one) {
        QWidget* c =
            QLatin1String(control) == QLatin1String("listsaki") ? rows()->listsaki() : rows()->listmae();
        if (!c->isVisibleTo(f->view())) return QString();
        return paging(control, second)->isVisibleTo(c) ? one + QStringLiteral("+skip") : one;
    };
    QTEST(state("listsaki", "skipbutton", QStringLiteral("next")), "saki");
    QTEST(state("listmae", "skipbutton", QStringLiteral("prev")), "mae");
}

void ContractListTest::hundredFiftyEndToEnd() {
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("百五十件")));
    const int before = f->count("rirekikensakuyomu");
    int expected = 1;
    // Walks the list forward page by page until the next control is no longer offered. For 150
    // contracts that is ten pages: four in each of the first two blocks and two in the last.
    for (;;) {
        for (int n = 1; n <= 16; ++n) {
            ListRowView* r = rows()->row(n);
            if (r->fieldText("no").isEmpty()) continue;
            QCOMPARE(r->fieldText("no").toInt(), expected);
            // Newest first: ordinal k is the contract stored as 151 - k.
            QCOMPARE(r->fieldText("yobia"), QStringLiteral("W150-%1").arg(151 - expected));
            ++expected;
        }
        if (!rows()->listsaki()->isVisibleTo(f->view())) break;
        f->press(paging("listsaki", "tugibutton"));
        QVERIFY(f->settle());
    }
    // expected stands one past the last ordinal seen, so 151 means that every contract appeared
    // once and in order. The search read block 1 before the count was taken, which leaves two
    // reads for blocks 2 and 3.
    QCOMPARE(expected, 151);
    QCOMPARE(f->count("rirekikensakuyomu") - before, 2);
}

void ContractListTest::rowButtonsAndMarks() {
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("百五十件")));
    for (int n = 1; n <= 16; ++n) {
        ListRowView* r = rows()->row(n);
        // The contract's k is taken from its number: row 7 shows W150-144, so k is 144, which
        // gives both marks and an enabled harakakubutton. An empty row would give 0, which the
        // next check catches; without it 0 would divide by everything and the checks would be
        // comparing a blank row.
        const int k = r->fieldText("yobia").split(QLatin1Char('-')).value(1).toInt();
        QVERIFY(k > 0);
        QCOMPARE(r->button("harakakubutton")->isEnabled(), k % 5 != 0);
        QVERIFY(r->button("kakuninbutton")->isEnabled());
        QVERIFY(r->button("modoshibutton")->isEnabled());
        QVERIFY(r->button("directbutton")->isEnabled());
        QCOMPARE(r->mark("hanbaimark")->isVisibleTo(r), k % 3 == 0);
        QCOMPARE(r->mark("mikakuninmark")->isVisibleTo(r), k % 4 == 0);
        QCOMPARE(r->fieldText("yobihx"), QStringLiteral("80000"));
        QCOMPARE(r->fieldText("hsyoukikan"), QStringLiteral("2029年5月9日"));
    }
    // One bar animates, following the pointer from one row's button to another's.
    QEvent enter(QEvent::Enter);
    // sendEvent delivers at once, so the bar of row 2 has been entered and left before row 5 is
    // entered. Only one bar may then be running, and it must be row 5's. After the last leave the
    // count is 0 without any further step.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rows()->row(2)->button("kakuninbutton"), &enter);
    QCoreApplication::sendEvent(rows()->row(2)->button("kakuninbutton"), &leave);
    QCoreApplication::sendEvent(rows()->row(5)->button("directbutton"), &enter);
    f->client->step(3);
    QCOMPARE(f->list()->bars().animatingCount(), 1);
    QVERIFY(f->list()->bars().bar(5).animating());
    f->shot(QStringLiteral("contract-list-page"));
    QCoreApplication::sendEvent(rows()->row(5)->button("directbutton"), &leave);
    QCOMPARE(f->list()->bars().animatingCount(), 0);

    // Empty rows past the block offer nothing.
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("四十件")));
    f->press(paging("listsaki", "skipbutton"));
    QVERIFY(f->settle());
    // The skip shows contracts 33 to 40, which fill rows 1 to 8 and leave the last eight rows
    // empty.
    for (int n = 9; n <= 16; ++n) {
        QVERIFY(rows()->row(n)->fieldText("tname").isEmpty());
        QVERIFY(!rows()->row(n)->button("kakuninbutton")->isVisibleTo(rows()));
    }
}

void ContractListTest::yearListAndCounts() {
    // A search first: the list of all contracts carries its word and field.
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("四十件")));
    QVERIFY(toForm());
    ContractListScreen* l = f->list();
    // 206 contracts of 2024 are stored; the counts follow the chosen year.
    l->fields.userChoose(QStringLiteral("nencombob"), l->fields.items("nencombob").indexOf("2024"));
    QVERIFY(f->waitFor(State::form));
    // 40 + 16 + 150 from initTestCase. No earlier test adds to this fixture, so a test that stores
    // contracts in it has to be declared after this one.
    QCOMPARE(l->fields.value("tankensu"), QStringLiteral("206"));
    QCOMPARE(l->fields.value("kensu"), QStringLiteral("206"));
    const auto counted = f->lastFields("kazuyomu");
    QStringList countNames;
    for (const auto& p : counted)
        countNames << p.first;
    QCOMPARE(countNames, (QStringList{"dameda", "command", "ango", "idnowa", "tannen", "imanen", "maenen", "end"}));
    QCOMPARE(ListFixture::valueOf(counted, "tannen"), QStringLiteral("2024"));
    QCOMPARE(ListFixture::valueOf(counted, "imanen"), QStringLiteral("2020"));
    QCOMPARE(ListFixture::valueOf(counted, "maenen"), QStringLiteral("2010"));
    // A year without contracts chosen, the button still lists every contract
    // of the range, as its label and the list's title say.
    l->fields.userChoose(QStringLiteral("nencombob"), l->fields.items("nencombob").indexOf("2025"));
    QVERIFY(f->waitFor(State::form));
    QCOMPARE(l->fields.value("tankensu"), QStringLiteral("0"));
    auto* all = f->find<QPushButton>(f->view(), QStringLiteral("mainrirekibutton"));
    QCOMPARE(all->text(), QStringLiteral("10年分全ての契約を一覧表示"));
    // The button for all contracts sends its own command, rirekiyomu, so it is counted apart from
    // the rirekikensakuyomu reads of the searches.
    const int reads = f->count("rirekiyomu");
    f->press(QStringLiteral("mainrirekibutton"));
    QVERIFY(f->settle());
    QCOMPARE(f->count("rirekiyomu"), reads + 1);
    const auto listed = f->lastFields("rirekiyomu");
    QStringList listNames;
    for (const auto& p : listed)
        listNames << p.first;
    QCOMPARE(listNames, (QStringList{"dameda", "command", "ango", "idnowa", "mainkankaku", "mainbase",
                                     "kensakugowa", "dorewo", "imanen", "tannen", "maenen", "end"}));
    // The request still carries the word and column of the last search and the chosen year 2025.
    // The total of 206 below shows that none of them narrows the result: the word alone would give
    // 40, and the year alone 0.
    QCOMPARE(ListFixture::valueOf(listed, "kensakugowa"), QStringLiteral("四十件"));
    QCOMPARE(ListFixture::valueOf(listed, "dorewo"), QStringLiteral("tname"));
    QCOMPARE(ListFixture::valueOf(listed, "tannen"), QStringLiteral("2025"));
    QCOMPARE(l->state(), State::list);
    QCOMPARE(l->list.maintotal, 206);
    QCOMPARE(l->fields.value("kenskuhyouzi"), QStringLiteral("契約データの一覧表示【10年分全て】"));
    // A decade drops the decade before from the range and reads the counts again.
    f->press(QStringLiteral("modorubutton"));
    QVERIFY(f->waitFor(State::form));
    l->fields.userChoose(QStringLiteral("nencomboa"), l->fields.items("nencomboa").indexOf("2010"));
    QVERIFY(f->waitFor(State::form));
    QCOMPARE(l->fields.value("tnenw"), QStringLiteral("2010"));
    QCOMPARE(l->fields.value("tnenwb"), QStringLiteral("2019"));
    // A null QString compares equal to an empty one, so this holds for an empty value as well as
    // for a null one.
    QCOMPARE(ListFixture::valueOf(f->lastFields("kazuyomu"), "maenen"), QString());
    // The stored contracts are from 2024, outside 2010 to 2019, so the count falls to zero.
    QCOMPARE(l->fields.value("kensu"), QStringLiteral("0"));
    // Back to the decade of the stored contracts for the tests that follow.
    l->fields.userChoose(QStringLiteral("nencomboa"), l->fields.items("nencomboa").indexOf("2020"));
    QVERIFY(f->waitFor(State::form));
    QCOMPARE(l->fields.value("kensu"), QStringLiteral("206"));
    f->shot(QStringLiteral("contract-search-form"));
}

void ContractListTest::backAndTop() {
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("四十件")));
    // Taken while the list is showing, so the one extra count read can only come from the back
    // button.
    const int counts = f->count("kazuyomu");
    f->press(QStringLiteral("modorubutton"));
    QVERIFY(f->waitFor(State::form));
    QCOMPARE(f->count("kazuyomu"), counts + 1);
    QVERIFY(f->list()->reply().isEmpty());
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("四十件")));
    f->press(QStringLiteral("topbutton"));
    QVERIFY(f->client->stepUntil([this] { return f->menu()->state() == MainMenuScreen::State::stop; }));
    QCOMPARE(f->list()->state(), State::closed);
    QVERIFY(!f->view()->isVisible());
    QCOMPARE(f->menu()->dame, 0);
    // The top button closed the list, and the following tests start with toForm, which waits for
    // an open form.
    QVERIFY(f->openList());
}

void ContractListTest::refundButtonsClosedWithoutSetting() {
    // Uses a fixture of its own, because the setting is passed in when the fixture is made, and so
    // the shared one keeps its refund buttons open.
    ListFixture closed({{"setuyobiy", "0"}});
    closed.addMany(QStringLiteral("払戻閉"), 3, QStringLiteral("R-"));
    // Together with the three above this gives the four rows checked below. This one has yobif 0,
    // so the button is shown to be closed whatever the contract's own refund state is.
    closed.add({QStringLiteral("払戻閉0"), QStringLiteral("R-0"), 2024, 5, 10, {{"yobif", "0"}}});
    QVERIFY(closed.login());
    QVERIFY(closed.openList());
    closed.type(QStringLiteral("namaex"), QStringLiteral("払戻閉"));
    closed.press(QStringLiteral("namaebutton"));
    QVERIFY(closed.settle());
    ListRowsView* r = closed.view()->rows();
    for (int n = 1; n <= 4; ++n) {
        QVERIFY(!r->row(n)->button("modoshibutton")->isEnabled());
        QVERIFY(r->row(n)->button("kakuninbutton")->isEnabled());
        QVERIFY(r->row(n)->button("directbutton")->isEnabled());
    }
    // A disabled button never acts, even when asked directly.
    closed.list()->onRowButton(1, QStringLiteral("modoshibutton"));
    QCOMPARE(closed.list()->state(), State::list);
}

void ContractListTest::failedReadsLeaveTheListUsable() {
    // The head office stops answering: a search, a block read and the
    // confirmation each end back on a form that is not busy.
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("百五十件")));
    App& app = f->client->app();
    // Kept so that the working address can be put back. The address set next is port 1 on this
    // machine, where no head office answers.
    const QString live = app.mainurl;
    app.mainurl = QStringLiteral("http://127.0.0.1:1/kaden/velmaron/");
    // Skipping to the end needs block 3, which is not held, so it has to ask the head office. A
    // plain next from page 1 would stay in the held block and never meet the dead address.
    f->press(paging("listsaki", "skipbutton")); // a block read
    QVERIFY(f->settle());
    QCOMPARE(f->list()->state(), State::form);
    QCOMPARE(f->list()->dame, 0);
    QCOMPARE(app.gaidmc().tyuitext(), Channel::unreachableText());
    // The failed move was heading for the last block; the position goes back to the first one.
    QCOMPARE(f->list()->list.mainbase, 0);

    f->type(QStringLiteral("namaex"), QStringLiteral("四十件"));
    f->press(QStringLiteral("namaebutton")); // a first read
    QVERIFY(f->settle());
    QCOMPARE(f->list()->state(), State::form);
    QCOMPARE(f->list()->dame, 0);

    app.mainurl = live;
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("四十件")));
    QCOMPARE(f->list()->state(), State::list);
    app.mainurl = QStringLiteral("http://127.0.0.1:1/kaden/velmaron/");
    f->press(rows()->row(1)->button("kakuninbutton"));
    Screen* kakunin = f->list()->child(QStringLiteral("kakuninmc"));
    // Both waits store their result, and the checks come only after the address is restored. A
    // QVERIFY placed here would return on failure and leave the following tests with the dead
    // address.
    const bool closed =
        f->client->stepUntil([kakunin] { return kakunin->stateName() == QLatin1String("idle"); });
    // Closing reads the list's block again, which fails as well.
    const bool backOnForm = f->waitFor(State::form);
    app.mainurl = live;
    QVERIFY(closed);
    QVERIFY(backOnForm);
    QCOMPARE(f->list()->dame, 0);
}

void ContractListTest::directRegistrationFromARow() {
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("十六件")));
    ListRowView* r = rows()->row(3);
    // Read before the press, because the button closes the list and opens the registration screen
    // in its place.
    const QString name = r->fieldText("tname");
    f->press(r->button("directbutton"));
    Screen* touroku = f->menu()->child(QStringLiteral("tourokumc"));
    QVERIFY(touroku);
    QVERIFY(f->client->stepUntil([&] { return touroku->isShown() && touroku->stateName() == "stopmae"; }));
    QCOMPARE(f->list()->state(), State::closed);
    QCOMPARE(touroku->fields.value("tname"), name);
    QCOMPARE(touroku->fields.value("sumai"), QStringLiteral("東京都港区芝公園4-2-8"));
    QCOMPARE(touroku->fields.value("denwa"), QStringLiteral("03-5555-0101"));
    QCOMPARE(touroku->fields.value("yubin"), QStringLiteral("105-0011"));
    QCOMPARE(touroku->fields.value("fkana"), QStringLiteral("けんさく"));
    // The entry records that the registration was started from a contract row. The end of this
    // test checks the other side of that: the list comes back once the done panel is closed.
    QCOMPARE(qobject_cast<RegistrationScreen*>(touroku)->entry().from, RegistrationEntry::From::contractRow);

    // Register the contract; ending the done panel brings the list back.
    const QMap<QString, QString> entry = {
        {"yobia", "D-1"},    {"snenw", "2025"}, {"stuki", "6"},      {"sniti", "5"},    {"hnitn", "2025"},
        {"hnitt", "6"},      {"hniti", "5"},    {"hinme", "冷蔵庫"}, {"maker", "東栄電機"}, {"keisi", "X1"},
        {"kinga", "100000"}, {"honen", "5"},    {"hoyuu", "2030"},   {"hoyut", "6"},    {"hoyun", "4"}};
    for (auto it = entry.cbegin(); it != entry.cend(); ++it)
        touroku->fields.set(it.key(), it.value());
    const int stored = f->count("keiyakutouroku");
    touroku->fields.userPress(QStringLiteral("jikkoubutton"), 300);
    QVERIFY(f->client->stepUntil([&] { return touroku->stateName() == "owarimae"; }));
    QCOMPARE(f->count("keiyakutouroku"), stored + 1);
    touroku->fields.userPress(QStringLiteral("syuryoubutton"), 300);
    // The list returns on its search form, not on the rows the registration was started from.
    QVERIFY(f->waitFor(State::form));
    QCOMPARE(f->menu()->state(), MainMenuScreen::State::go);
    QVERIFY(f->view()->isVisible());
}

// Values with markup characters show as typed: a row label that took them
// for markup would draw "山田" struck through.
void ContractListTest::storedTextIsNotMarkup() {
    const QString name = QStringLiteral("<s>山田</s>");
    const QString address = QStringLiteral("<b>東京</b>港区");
    f->add({name, QStringLiteral("W-MARK"), 2024, 5, 10, {{"sumai", address}}});
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("山田")));
    ListRowView* r = rows()->row(1);
    QCOMPARE(r->fieldText("tname"), name);
    QCOMPARE(r->fieldText("sumai"), address);
    // Counts the labels that really hold a "<", so the loop cannot pass by finding none. Two are
    // expected: the name and the address of the single row found.
    int seen = 0;
    for (QLabel* l : rows()->findChildren<QLabel*>()) {
        if (!l->text().contains(QLatin1Char('<'))) continue;
        ++seen;
        // A QLabel draws markup when its format is RichText, and also under the default AutoText
        // when the text looks like markup, so both cases are tested.
        const bool drawnAsMarkup = l->textFormat() == Qt::RichText ||
                                   (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
        QVERIFY2(!drawnAsMarkup, qPrintable(l->objectName()));
    }
    QCOMPARE(seen, 2);
}

namespace {

// A list cell as the style draws a label's text: elided to the cell's width,
// in the label's alignment, font and colours.
QImage drawnByTheStyle(const QLabel* l) {
    // Has the same size, format and white ground as the picture made by drawnByTheCell, so that
    // the two can be compared pixel by pixel.
    QImage img(l->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setFont(l->font());
    const QRect r = l->contentsRect();
    // drawItemText does not shorten text itself, so the text is elided first. The rowField test
    // limits the cut at the start to the address cells of rows; another label named sumai, without
    // that property, is cut at its end.
    l->style()->drawItemText(&p, r, int(l->alignment()), l->palette(), l->isEnabled(),
                             // (an address is cut at its start, every other text at its end)
                             l->fontMetrics().elidedText(l->text(),
                                                         l->objectName() == QLatin1String("sumai") &&
                                                                 l->property("rowField").toBool()
                                                             ? Qt::ElideLeft
                                                             : Qt::ElideRight,
                                                         r.width()),
                             l->foregroundRole());
    return img;
}

QImage drawnByTheCell(QLabel* l) {
    QImage img(l->size(), QImage::Format_RGB32);
    img.fill(Qt::white);
    // DrawChildren alone leaves out the window background that render() paints by default, so the
    // white fill stays behind the text as it does in the reference picture.
    l->render(&img, QPoint(), QRegion(), QWidget::DrawChildren);
    return img;
}

// The first pixel where two pictures of the same size differ by more than
// a shade, or "".
QString firstOff(const QImage& a, const QImage& b) {
    // Must come first: the loops take their limits from a, and reading b outside its size would be
    // invalid.
    if (a.size() != b.size()) return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // Each colour channel may differ by up to 8. Red 200 against 208 still counts as
            // equal, while 200 against 209 is reported with its position.
            if (qAbs(qRed(p) - qRed(q)) > 8 || qAbs(qGreen(p) - qGreen(q)) > 8 ||
                qAbs(qBlue(p) - qBlue(q)) > 8)
                return QStringLiteral("at %1,%2").arg(x).arg(y);
        }
    return QString();
}

// The row cells and column headings in sight.
QList<QLabel*> shownCells(QWidget* rows) {
    QList<QLabel*> cells;
    for (QLabel* l : rows->findChildren<QLabel*>())
        if (l->isVisible() && (l->property("rowField").toBool() || l->property("rowHead").toBool()))
            cells << l;
    return cells;
}

} // namespace

// Addresses of one town share their start: cut to the column, two rows
// that differ only at the end of the address still read differently.
void ContractListTest::addressesOfOneTownTellApart() {
    const QString town = QStringLiteral("福岡県福岡市中央区天神一丁目 天神中央ビルディング 南館 ");
    // The column has no room for the whole address. Cut at the end, both cells would show the same
    // start of the town and look alike; cut at the start, they keep these differing parts.
    const QStringList ends = {QStringLiteral("十二番十四号 天神ビル"), QStringLiteral("十三番二号 渡辺通りビル")};
    for (int i = 0; i < ends.size(); ++i)
        f->add({QStringLiteral("住所 試験"), QStringLiteral("W-TOWN-%1").arg(i + 1), 2024, 5, 10,
                {{"sumai", town + ends[i]}}});
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("住所")));
    QLabel* first = rows()->row(1)->findChild<QLabel*>(QStringLiteral("sumai"));
    QLabel* second = rows()->row(2)->findChild<QLabel*>(QStringLiteral("sumai"));
    QVERIFY(first && second);
    // Both cut (the whole address is their tooltip) ...
    QVERIFY(!first->toolTip().isEmpty() && !second->toolTip().isEmpty());
    // ... and yet drawn differently.
    QVERIFY(!firstOff(drawnByTheCell(first), drawnByTheCell(second)).isEmpty());
}

void ContractListTest::cellsDrawTheirTextAsTheStyleDoes() {
    // Left, right and centred columns; texts that fit, that are cut, with
    // spaces, an ampersand, a line break and a line separator in them.
    const QString longAddress =
        QStringLiteral("北海道札幌市中央区北一条西二丁目一番地 時計台ビル十階 描画試験室");
    const QList<QPair<QString, QMap<QString, QString>>> stored = {
        {QStringLiteral("描画 一郎"), {{"sumai", longAddress}}},
        {QStringLiteral(" 描画　二郎 "), {{"hinme", QStringLiteral("A&B Co.")}}},
        {QStringLiteral("描画\n三郎"), {{"sumai", QStringLiteral("港区")}}},
        {QStringLiteral("描画\u2028四郎"), {}},
    };
    for (int i = 0; i < stored.size(); ++i)
        f->add({stored[i].first, QStringLiteral("W-DRAW-%1").arg(i + 1), 2024, 5, 10, stored[i].second});
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("描画")));
    // Row 4 being filled shows that all four contracts were found, so none of the special texts
    // drops out of the comparison unnoticed.
    QCOMPARE(rows()->row(4)->fieldText("yobia").left(7), QStringLiteral("W-DRAW-"));
    QWidget* window = f->client->window();
    for (const QSize size : {QSize(1280, 800), QSize(800, 1280)}) {
        // A new window size gives the columns new widths. The events are processed so that the
        // layout is done before any cell is measured or drawn.
        window->resize(size);
        QCoreApplication::processEvents();
        int cut = 0;
        for (QLabel* l : shownCells(rows())) {
            const QString where = QStringLiteral("%1 '%2' at %3 px wide")
                                      .arg(l->objectName(), l->text())
                                      .arg(l->contentsRect().width());
            // An exact comparison, without the tolerance of firstOff: one pixel off fails.
            QVERIFY2(drawnByTheCell(l) == drawnByTheStyle(l), qPrintable(where));
            // The tooltip carries the whole text exactly where it is cut.
            const bool fits =
                QFontMetricsF(l->font()).horizontalAdvance(l->text()) <= l->contentsRect().width();
            QVERIFY2(l->toolTip() == (fits ? QString() : l->text()), qPrintable(where));
            // Counts the cut cells for each window size. If every text fitted, the loop would
            // never have tested eliding or a filled tooltip, and the check after it fails for that
            // reason.
            cut += fits ? 0 : 1;
        }
        QVERIFY2(cut > 0, "no cell is cut");
    }
    // A cell that moves on to a text that fits drops the tooltip of the one before.
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("一郎")));
    // The row keeps its labels from one search to the next, so this pointer is used again after
    // the second search to see the same cell change its text.
    QLabel* address = rows()->row(1)->findChild<QLabel*>(QStringLiteral("sumai"));
    QCOMPARE(address->text(), longAddress);
    QCOMPARE(address->toolTip(), longAddress);
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("三郎")));
    QCOMPARE(address->text(), QStringLiteral("港区"));
    QCOMPARE(address->toolTip(), QString());
    QVERIFY(drawnByTheCell(address) == drawnByTheStyle(address));
    window->resize(1280, 800);
    QCoreApplication::processEvents();
}

void ContractListTest::pageMovesRepaintWhatTheyChange() {
    // 40 contracts: pages of 16, 16 and 8, so the last page leaves rows
    // empty; row 12's highlight bar is running when it empties.
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("四十件")));
    QWidget* window = f->client->window();
    QWidget* menuView = window->findChild<QWidget*>(QStringLiteral("mainmc"));
    QVERIFY(menuView && f->view() && menuView->isAncestorOf(f->view()));
    // Paints of the menu's own widgets, which the list covers.
    struct UnderList : QObject {
        QWidget* menu;
        QWidget* list;
        int paints = 0;
        UnderList(QWidget* m, QWidget* l) : menu(m), list(l) {}
        // Installed on the application, so it sees the events of every widget. The list lies
        // inside the menu, so its own paints have to be left out, and isAncestorOf is false for
        // the widget itself, which is why both menu and list are also compared directly. Returning
        // false lets each event go on to its widget.
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Paint && o->isWidgetType()) {
                auto* w = static_cast<QWidget*>(o);
                if ((w == menu || menu->isAncestorOf(w)) && w != list && !list->isAncestorOf(w)) ++paints;
            }
            return false;
        }
    } under(menuView, f->view());
    qApp->installEventFilter(&under);
    QEvent enter(QEvent::Enter);
    QCoreApplication::sendEvent(rows()->row(12)->button("kakuninbutton"), &enter);
    f->client->step(3);
    QVERIFY(f->list()->bars().bar(12).animating());
    // Goes through the pages starting at 17, 33, 17 and 1, so the moves end where they began and
    // can run again at the second window size.
    const QStringList moves = {"next", "next", "prev", "prev"};
    for (const QSize size : {QSize(1280, 800), QSize(800, 1280)}) {
        window->resize(size);
        QCoreApplication::processEvents();
        for (const QString& m : moves) {
            f->press(m == QLatin1String("next") ? paging("listsaki", "tugibutton")
                                                : paging("listmae", "maebotton"));
            QVERIFY(f->settle());
            // Cleared after the move has settled, so only the repaint triggered by the next line
            // is counted.
            under.paints = 0;
            QCoreApplication::processEvents(); // the repaint
            QCOMPARE(under.paints, 0);
            // What the window shows after the move's repaint is what a
            // fresh paint of the whole window shows (a running bar's sheen,
            // painted in parts, may be a shade off).
            const QImage shown =
                window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
            const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QString off = firstOff(shown, fresh);
            QVERIFY2(off.isEmpty(), qPrintable(QStringLiteral("%1 to rows %2 at %3x%4: %5")
                                                   .arg(m, rows()->row(1)->fieldText("no"))
                                                   .arg(size.width())
                                                   .arg(size.height())
                                                   .arg(off)));
        }
    }
    qApp->removeEventFilter(&under);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(rows()->row(12)->button("kakuninbutton"), &leave);
    window->resize(1280, 800);
    QCoreApplication::processEvents();
}

// The warranty number's column is as wide as the widest number of the block
// held: it keeps that width on every page of the block, and fits the next
// block when paging reads it, whole numbers on every page.
void ContractListTest::numberColumnFitsEachBlock() {
    // 70 contracts, newest first: the oldest (ordinal 70, in the second
    // block) has a number of 16 of the widest letter, the others short ones.
    f->server.office().store().transaction([&] {
        // Contract 1 is stored first and so is listed last. Ordinal 70 is the tenth contract of
        // the second block, which puts its wide number in row 10 of the page 61 to 70.
        for (int k = 1; k <= 70; ++k)
            f->add({QStringLiteral("幅広%1").arg(k), k == 1 ? QString(16, u'W') : QStringLiteral("N-%1").arg(k)});
    });
    QVERIFY(search(QStringLiteral("namaex"), QStringLiteral("namaebutton"), QStringLiteral("幅広")));
    const auto numbers = [this] { return rows()->row(1)->fieldCell(QStringLiteral("yobia"))->width(); };
    // Gives the numbers on the page that do not fit their cell, joined by spaces, or an empty
    // string when all are whole. A cell counts as cut if it has a tooltip or if its text measures
    // wider than its contents, so a tooltip that failed to appear does not hide a cut. Blank rows
    // are skipped.
    const auto wholeNumbers = [this] {
        QStringList cut;
        for (int n = 1; n <= rows()->rowCount(); ++n) {
            QLabel* c = rows()->row(n)->fieldCell(QStringLiteral("yobia"));
            if (!c->text().isEmpty() &&
                (!c->toolTip().isEmpty() || QFontMetricsF(c->font()).horizontalAdvance(c->text()) > c->contentsRect().width()))
                cut << c->text();
        }
        return cut.join(QLatin1Char(' '));
    };
    QCOMPARE(wholeNumbers(), QString());
    const int firstBlock = numbers();
    // Measures the wide number in the cell's own font. If the first block's column were already
    // that wide, the later check that the second block widens it would mean nothing.
    const QFontMetricsF fm(rows()->row(1)->fieldCell(QStringLiteral("yobia"))->font());
    QVERIFY2(firstBlock < fm.horizontalAdvance(QString(16, u'W')), "the first block's column keeps room it does not use");
    const int reads = f->count("rirekikensakuyomu");
    // The block's pages: no read, the same width.
    for (int page = 2; page <= 4; ++page) {
        f->press(paging("listsaki", "tugibutton"));
        QVERIFY(f->settle());
        f->client->step(2);
        QCOMPARE(numbers(), firstBlock);
        QCOMPARE(wholeNumbers(), QString());
    }
    QCOMPARE(f->count("rirekikensakuyomu"), reads);
    // Into the second block: read, and wide enough for its number.
    f->press(paging("listsaki", "tugibutton"));
    QVERIFY(f->settle());
    // Waits for the row itself to show ordinal 70, so the width is not measured while the old page
    // is still on screen.
    QVERIFY(f->client->stepUntil([&] { return rows()->row(10)->fieldText("no") == QLatin1String("70"); }));
    QCOMPARE(f->count("rirekikensakuyomu"), reads + 1);
    f->client->step(2); // the rows laid out at the new width
    QCOMPARE(rows()->row(10)->fieldText("yobia"), QString(16, u'W'));
    QCOMPARE(wholeNumbers(), QString());
    QVERIFY(numbers() > firstBlock);
    // Back in the first block, as narrow as before.
    f->press(paging("listmae", "maebotton"));
    QVERIFY(f->settle());
    // Going back from 61 lands on the last page of the first block, 49 to 60, so row 1 shows 49.
    QVERIFY(f->client->stepUntil([&] { return rows()->row(1)->fieldText("no") == QLatin1String("49"); }));
    f->client->step(2);
    QCOMPARE(numbers(), firstBlock);
    QCOMPARE(wholeNumbers(), QString());
}

// Makes the application object that widgets need and runs the slots. The class with Q_OBJECT is
// defined in this .cpp, so the code moc generates for it is included below, where the class is
// already known.
QTEST_MAIN(ContractListTest)
#include "ContractListTest.moc"

// The confirmation screen of one stored contract, opened from a row of the
// contract list against the stand-in head office.
#include "ListFixture.h"

#include "app/PrintSheet.h"

#include <QFile>
#include <QTemporaryDir>

#include "contracts/ContractConfirmationScreen.h"
#include "contracts/ContractConfirmationView.h"

#include <QComboBox>

using namespace kaden;
using namespace kaden::test;
using ListState = ContractListScreen::State;
using State = ContractConfirmationScreen::State;

namespace {
// With the price of 100,000 yen the amounts expected in recompute_data line up with these rates as
// percentages: 5 and 8 give fees of 5000 and 8000 for 5 and 8 years, 2 plus 0.5 gives the
// own-store sub commission of 2500, and 10 gives the taxes. Changing a rate here means reworking
// those rows.
const QMap<QString, QString> kRates = {{"setuyobia", "5"},   {"setuyobib", "8"},     {"ginmeihyouzi", "1"},
                                       {"sinasu", "2"},      {"youbicheck1", "1.5"}, {"youbicheck2", "3"},
                                       {"setuyobic", "0.5"}, {"setuyobid", "1"},     {"maetime", "0"},
                                       {"syouhizei", "1"},   {"syouhizeiritu", "10"}};
} // namespace

// Qt Test runs initTestCase first and then the slots in the order declared, all on one object.
// They share one fixture, so a test starts from the list as the one before left it. That is why
// the tests which open a confirmation end with close(), which waits until the list is back, and
// why edits are made on the form and not in the store.
class ContractConfirmationTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void yearBeforeLastShowsNoticeAndAllFields();
    void recompute_data();
    void recompute();
    void listsSetDatesWithoutEndDate();
    void mapSearchOfTheAddress();
    void closeReadsThePageAgain();
    void missingContractCloses();
    void customerCopyIsOfTheStoredContract();

private:
    // Opens the confirmation from row n of a name search.
    bool open(const QString& word, int n = 1);
    bool close();
    // The confirmation is a child of the list screen and is looked up by name on each call. The
    // cast gives null if the child is of another type.
    ContractConfirmationScreen* screen() {
        return qobject_cast<ContractConfirmationScreen*>(f->list()->child(QStringLiteral("kakuninmc")));
    }
    ContractConfirmationView* view() { return f->client->window()->findChild<ContractConfirmationView*>(); }
    // Reads the text out of the line edit itself, so a comparison also covers the way from the
    // screen's fields to the widget.
    QString shown(const char* field) { return f->find<QLineEdit>(view(), QLatin1String(field))->text(); }

    std::unique_ptr<ListFixture> f;
    // Id of the contract that missingContractCloses deletes behind the client's back.
    qint64 m_gone = 0;
};

// The contracts are stored before login, each group under a name of its own, so that a name search
// for one word brings up just the contracts a test means.
void ContractConfirmationTest::initTestCase() {
    f = std::make_unique<ListFixture>(kRates);
    ContractSpec old{QStringLiteral("前前年 太郎"), QStringLiteral("OLD-2023"), 2023, 3, 14};
    // yobi9 holds two amounts in one value: "500,250" is expected on the form as mszei 500 and
    // sszei 250. The end date, 13 March 2028, is the day before five years have passed since 14
    // March 2023.
    old.more = {{"fkana", "ぜんぜんねん たろう"},
                {"bikou", "店頭で説明済み"},
                {"yobib", "延長保証"},
                {"seiba", "SN-77"},
                {"yobi9", "500,250"},
                {"yobi1", "0"},
                {"hoyuu", "2028"},
                {"hoyut", "3"},
                {"hoyun", "13"}};
    f->add(old, QDate(2023, 3, 15));
    ContractSpec own{QStringLiteral("昨年 花子"), QStringLiteral("OWN-2024"), 2024, 8, 2};
    // The own-store counterpart of the contract above, with yobi1 at "1". The address is written
    // in full-width digits and dashes on purpose: mapSearchOfTheAddress expects it as 4-2-8 in
    // plain ones.
    own.more = {{"yobi1", "1"}, {"yobi9", ""}, {"sumai", "東京都港区芝公園４－２－８"}};
    f->add(own, QDate(2024, 8, 3));
    // Forty contracts fill more than one page of 16, which closeReadsThePageAgain needs to open a
    // row on the second page.
    f->addMany(QStringLiteral("四十件"), 40, QStringLiteral("W40-"));
    m_gone = f->add({QStringLiteral("消える契約"), QStringLiteral("GONE-1")});
    QVERIFY(f->login());
    QVERIFY(f->openList());
}

// Works from either the list or the search form: from a list it goes back first, because the
// search field belongs to the form. Rows count from 1.
bool ContractConfirmationTest::open(const QString& word, int n) {
    if (f->list()->state() == ListState::list) {
        f->press(QStringLiteral("modorubutton"));
        if (!f->waitFor(ListState::form)) return false;
    }
    f->type(QStringLiteral("namaex"), word);
    f->press(QStringLiteral("namaebutton"));
    if (!f->waitFor(ListState::list)) return false;
    f->press(f->view()->rows()->row(n)->button("kakuninbutton"));
    // Waiting for idle as well ends the wait when the opening is refused. True therefore does not
    // prove that the form is open, and a test that depends on it checks the state itself.
    return f->client->stepUntil(
        [this] { return screen()->state() == State::form || screen()->state() == State::idle; });
}

// Closing makes the list read its block again, so the wait is for the list to be back, not for the
// confirmation to be gone.
bool ContractConfirmationTest::close() {
    screen()->fields.userPress(QStringLiteral("cancelbutton"), 300);
    return f->waitFor(ListState::list);
}

void ContractConfirmationTest::yearBeforeLastShowsNoticeAndAllFields() {
    QVERIFY(open(QStringLiteral("前前年")));
    QCOMPARE(screen()->state(), State::form);
    QVERIFY(view()->isVisible());
    QCOMPARE(f->client->app().gaidmc().tyuitext(),
             QStringLiteral("前前年の登録データの変更処理はできません。"));
    QCOMPARE(f->client->app().gaidmc().color(), 0xFF3300u);
    // Stays at 1 while the confirmation is open; closeReadsThePageAgain checks that it is 0 again
    // afterwards.
    QCOMPARE(f->list()->dame, 1);

    const auto sent = f->lastFields("keiyakukobetuyomu");
    QStringList names;
    for (const auto& p : sent)
        names << p.first;
    // Comparing the lists fixes the order of the fields too, not just their presence.
    QCOMPARE(names, (QStringList{"dameda", "command", "ango", "idnowa", "nenwa", "tukiwa", "end"}));
    QCOMPARE(ListFixture::valueOf(sent, "nenwa"), QStringLiteral("2023"));
    QCOMPARE(ListFixture::valueOf(sent, "tukiwa"), QStringLiteral("3"));

    // These are the amounts as stored, before any recomputation: yobie is 2500 here, while the
    // same contract gives 2000 once recompute has pressed the button.
    const QMap<QString, QString> expected = {{"tname", "前前年 太郎"},
                                             {"fkana", "ぜんぜんねん たろう"},
                                             {"yubin", "105-0011"},
                                             {"sumai", "東京都港区芝公園4-2-8"},
                                             {"denwa", "03-5555-0101"},
                                             {"yobia", "OLD-2023"},
                                             {"yobib", "延長保証"},
                                             {"bikou", "店頭で説明済み"},
                                             {"hinme", "冷蔵庫"},
                                             {"maker", "東栄電機"},
                                             {"keisi", "GR-123"},
                                             {"seiba", "SN-77"},
                                             {"kinga", "100000"},
                                             {"honen", "5"},
                                             {"hokin", "5000"},
                                             {"snenw", "2023"},
                                             {"stuki", "3"},
                                             {"sniti", "14"},
                                             {"hnitn", "2023"},
                                             {"hnitt", "3"},
                                             {"hniti", "14"},
                                             {"hoyuu", "2028"},
                                             {"hoyut", "3"},
                                             {"hoyun", "13"},
                                             {"yobic", "1500"},
                                             {"yobid", "1000"},
                                             {"yobie", "2500"},
                                             {"mszei", "500"},
                                             {"sszei", "250"},
                                             {"kanri", "てんぽ電機"},
                                             {"sibid", "tenpo"}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QCOMPARE(shown(qPrintable(it.key())), it.value());
    QCOMPARE(screen()->hanbaitouroku(), QStringLiteral("0"));
    QCOMPARE(f->find<QComboBox>(view(), "nencombob")->itemText(1), QStringLiteral("2025"));
    // The caption at index 0 plus 31 days, so an index in this list is also the day.
    QCOMPARE(f->find<QComboBox>(view(), "niticomboa")->count(), 32);

    // Change, cancellation and refund are shown, disabled, and never react.
    // The menu's second message read goes out on its own after a pause;
    // it may fall into these steps.
    const auto requestsButMessages = [this] {
        // The comparison counts as 1 or 0, so n grows for each request except the message reads.
        int n = 0;
        for (const ReceivedRequest& r : f->server.office().received())
            n += r.command != QLatin1String("magomesyomu");
        return n;
    };
    const int before = requestsButMessages();
    for (const char* b : {"jikkoubutton", "delbutton", "modoshibutton"}) {
        QVERIFY(!f->find<QPushButton>(view(), QLatin1String(b))->isEnabled());
        // A disabled QPushButton ignores clicks, so the press goes to the screen's fields instead
        // and shows that the screen refuses it as well.
        screen()->fields.userPress(QLatin1String(b), 300);
    }
    // Gives a request sent by mistake time to reach the server before the count is compared.
    f->client->step(3);
    QCOMPARE(requestsButMessages(), before);
    QCOMPARE(screen()->state(), State::form);
    f->shot(QStringLiteral("contract-confirmation"));
    QVERIFY(close());
}

// How the amounts hang together, on the first row: the fee is 5% of 100,000 = 5000, yobid 1% =
// 1000, yobie 2% = 2000, and yobic is what remains, 5000 - 1000 - 2000 = 2000. The taxes are 10%
// of the fee and of yobie, 500 and 200.
void ContractConfirmationTest::recompute_data() {
    // clang-format off
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("byEnter"); // Enter in the fee field instead of the button
    QTest::addColumn<QString>("honen");
    QTest::addColumn<QString>("hokin");
    QTest::addColumn<QString>("yobid");
    QTest::addColumn<QString>("yobie");
    QTest::addColumn<QString>("yobic");
    QTest::addColumn<QString>("mszei");
    QTest::addColumn<QString>("sszei");

    // Price 100,000 yen: the own-store rate counts only for an own-store contract.
    QTest::newRow("not own store: sub commission 2%")
        << "前前年" << false << "5" << "5000" << "1000" << "2000" << "2000" << "500" << "200";
    // The extra 0.5% raises yobie to 2500, which leaves 5000 - 1000 - 2500 = 1500 for yobic and
    // makes the sub commission's tax 250.
    QTest::newRow("own store: sub commission 2.5%")
        << "昨年" << false << "5" << "5000" << "1000" << "2500" << "1500" << "500" << "250";
    // The longer period changes three rates at once: 8% gives 8000, 1.5% gives 1500 and 3% gives
    // 3000, leaving 8000 - 1500 - 3000 = 3500.
    QTest::newRow("8 years, not own store, Enter in the fee field")
        << "前前年" << true << "8" << "8000" << "1500" << "3000" << "3500" << "800" << "300";
    // Without a period only the taxes follow the fee and sub commission as they stand.
    QTest::newRow("no period: taxes only")
        << "前前年" << false << "" << "3000" << "1000" << "2500" << "1500" << "300" << "250";
    // clang-format on
}

void ContractConfirmationTest::recompute() {
    QFETCH(QString, word);
    QFETCH(bool, byEnter);
    QFETCH(QString, honen);
    // Each row opens the contract afresh, so the values set for one row do not reach the next.
    QVERIFY(open(word));
    Fields& fl = screen()->fields;
    fl.set(QStringLiteral("honen"), honen);
    // The fee of 3000 differs from the stored 5000 to show that it is taken as it stands: its tax
    // becomes 300, while yobic keeps its stored 1500 instead of being worked out from the new fee.
    if (honen.isEmpty()) fl.set(QStringLiteral("hokin"), QStringLiteral("3000"));
    const int before = int(f->server.office().received().size());
    // The key goes to the real widget, so this row also covers the connection from the Enter key
    // to the computation.
    if (byEnter)
        QTest::keyClick(f->find<QLineEdit>(view(), QStringLiteral("hokin")), Qt::Key_Return);
    else
        f->press(f->find<QPushButton>(view(), QStringLiteral("keisanbutton")));
    // QTEST compares with the column of that name in the current data row.
    QTEST(shown("hokin"), "hokin");
    QTEST(shown("yobid"), "yobid");
    QTEST(shown("yobie"), "yobie");
    QTEST(shown("yobic"), "yobic");
    QTEST(shown("mszei"), "mszei");
    QTEST(shown("sszei"), "sszei");
    // The amounts are worked out in the client; no request may go out for them.
    QCOMPARE(int(f->server.office().received().size()), before);
    QVERIFY(close());
}

void ContractConfirmationTest::listsSetDatesWithoutEndDate() {
    QVERIFY(open(QStringLiteral("前前年")));
    Fields& fl = screen()->fields;
    // Index 7 is July because index 0 is the caption. One choice sets the month of the purchase,
    // of the start and of the end.
    fl.userChoose(QStringLiteral("tukicomboa"), 7);
    fl.userChoose(QStringLiteral("niticomboa"), 1);
    // The years have no such match between index and value, so the index is looked up by text.
    fl.userChoose(QStringLiteral("nencombob"), fl.items("nencombob").indexOf("2024"));
    QCOMPARE(shown("stuki"), QStringLiteral("7"));
    QCOMPARE(shown("hnitt"), QStringLiteral("7"));
    QCOMPARE(shown("hoyut"), QStringLiteral("7"));
    QCOMPARE(shown("sniti"), QStringLiteral("1"));
    QCOMPARE(shown("hniti"), QStringLiteral("1"));
    // The end day is copied like the others and becomes 1, not the day before as in the stored
    // contract.
    QCOMPARE(shown("hoyun"), QStringLiteral("1"));
    QCOMPARE(shown("snenw"), QStringLiteral("2024"));
    QCOMPARE(shown("hnitn"), QStringLiteral("2024"));
    QCOMPARE(shown("hoyuu"), QStringLiteral("2028")); // no end date worked out here
    // The captions change nothing.
    fl.userChoose(QStringLiteral("tukicomboa"), 0);
    QCOMPARE(shown("stuki"), QStringLiteral("7"));
    QVERIFY(close());
}

void ContractConfirmationTest::mapSearchOfTheAddress() {
    QVERIFY(open(QStringLiteral("昨年")));
    f->press(f->find<QPushButton>(view(), QStringLiteral("tizubutton")));
    QCOMPARE(shown("sumai"), QStringLiteral("東京都港区芝公園4-2-8"));
    // last() may not be called on an empty list, so this check has to come first.
    QVERIFY(!f->client->browser().opened.isEmpty());
    const QString url = f->client->browser().opened.last().toString(QUrl::FullyEncoded);
    // The address is expected in the link as percent-encoded UTF-8, which is why the link is read
    // in its fully encoded form above.
    const QString encoded =
        QString::fromLatin1(QStringLiteral("東京都港区芝公園4-2-8").toUtf8().toPercentEncoding());
    QVERIFY2(url.contains(encoded), qPrintable(url));
    // Compares just the beginning of the configured address, as the rest of the link depends on
    // the search.
    QVERIFY(url.startsWith(f->client->app().mapurl.left(20)));
    QVERIFY(close());
}

void ContractConfirmationTest::closeReadsThePageAgain() {
    f->press(QStringLiteral("modorubutton"));
    QVERIFY(f->waitFor(ListState::form));
    f->type(QStringLiteral("namaex"), QStringLiteral("四十件"));
    f->press(QStringLiteral("namaebutton"));
    QVERIFY(f->waitFor(ListState::list));
    f->press(f->view()->rows()->listsaki()->findChild<QPushButton*>(QStringLiteral("tugibutton")));
    QVERIFY(f->waitFor(ListState::list));
    // Row 3 of the second page is contract 16 + 3 = 19 of the list. The name is kept to recognise
    // the same row after closing.
    const QString third = f->view()->rows()->row(3)->fieldText("tname");
    f->press(f->view()->rows()->row(3)->button("kakuninbutton"));
    QVERIFY(f->client->stepUntil([this] { return screen()->state() == State::form; }));
    QCOMPARE(shown("tname"), third);
    // A changed form must leave no trace: the list shows the old name again at the end and no
    // registration is sent.
    screen()->fields.set(QStringLiteral("tname"), QStringLiteral("書き換え"));
    const int reads = f->count("rirekikensakuyomu");
    QVERIFY(close());
    QCOMPARE(f->count("rirekikensakuyomu"), reads + 1);
    QCOMPARE(ListFixture::valueOf(f->lastFields("rirekikensakuyomu"), "mainbase"), QStringLiteral("0"));
    // The list returns to the page it was opened from. All 40 contracts fit in the first block, so
    // the block starts at 0 and the second page at 16 within it.
    QCOMPARE(f->list()->list.kihon, 16);
    QCOMPARE(f->list()->dame, 0);
    QVERIFY(!view()->isVisible());
    QCOMPARE(f->view()->rows()->row(3)->fieldText("tname"), third);
    QCOMPARE(f->count("keiyakutouroku"), 0);
}

void ContractConfirmationTest::missingContractCloses() {
    f->press(QStringLiteral("modorubutton"));
    QVERIFY(f->waitFor(ListState::form));
    f->type(QStringLiteral("namaex"), QStringLiteral("消える"));
    f->press(QStringLiteral("namaebutton"));
    QVERIFY(f->waitFor(ListState::list));
    // Gone from the head office after the list was read.
    f->server.office().store().exec(QStringLiteral("DELETE FROM contracts WHERE id = ?"), {m_gone});
    // Two notices follow one another in the same box and the second replaces the first, so they
    // are collected as they appear.
    QList<QPair<QString, quint32>> notices;
    NoticeBox& box = f->client->app().gaidmc();
    connect(&box, &NoticeBox::changed, this, [&] {
        // The signal can come several times for one notice; a text is taken once, when it is shown
        // and differs from the last one taken.
        if (box.phase() == NoticeBox::Phase::shown &&
            (notices.isEmpty() || notices.last().first != box.tyuitext()))
            notices.append({box.tyuitext(), box.color()});
    });
    const int reads = f->count("rirekikensakuyomu");
    f->press(f->view()->rows()->row(1)->button("kakuninbutton"));
    // The screen closes at once with the head office's reason, and the list
    // reads its block again; finding nothing there, it says so and returns
    // to the search form.
    QVERIFY(f->waitFor(ListState::form));
    QCOMPARE(screen()->state(), State::idle);
    QCOMPARE(f->count("rirekikensakuyomu"), reads + 1);
    // value() gives an empty pair when a notice is missing, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(notices.value(0).first, QStringLiteral("契約データが見つかりません"));
    QCOMPARE(notices.value(0).second, 0xFF3300u);
    QCOMPARE(notices.value(1),
             (QPair<QString, quint32>(QStringLiteral("登録データが存在しません。"), 0xCC0000u)));
    // The lambda refers to local variables, so the connection must not outlive them.
    disconnect(&box, nullptr, this, nullptr);
}

// The copy the customer takes home is of the contract as stored, whatever
// the form was changed to for a recomputation.
void ContractConfirmationTest::customerCopyIsOfTheStoredContract() {
    QVERIFY(open(QStringLiteral("前前年")));
    // Typed into the form but not stored: the copy must still say 100,000.
    screen()->fields.userEdit(QStringLiteral("kinga"), QStringLiteral("555555"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("copy.pdf"));
    // Answers the question for a file name in place of a dialog, which would wait for a user. It
    // refers to the local path, so it is taken out again right after the press.
    printsheet::setPathChooser([&](QWidget*, const QString&) { return path; });
    f->press(f->find<QPushButton>(view(), QStringLiteral("pdfbutton")));
    printsheet::setPathChooser({});
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("お客様控えをPDFで保存しました。"));
    // The values are checked on the sheet; of the PDF file it is only checked that it exists and
    // begins like one.
    const PrintSheet sheet = screen()->customerCopy();
    QHash<QString, QString> rows;
    for (const auto& [caption, value] : sheet.rows)
        rows.insert(caption, value);
    QCOMPARE(rows.value("購入価格"), QStringLiteral("100,000 円"));
    QCOMPARE(rows.value("お客様名"), QStringLiteral("前前年 太郎 様"));
    QCOMPARE(rows.value("保証終了日"), QStringLiteral("2028年3月13日"));
    QCOMPARE(rows.value("販売店"), QStringLiteral("てんぽ電機"));
    QFile pdf(path);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.readAll().startsWith("%PDF-"));
    QVERIFY(close());
}

// Provides main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(ContractConfirmationTest)
#include "ContractConfirmationTest.moc"

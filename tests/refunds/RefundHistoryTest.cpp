// After a claim is filed: the head office approves it from its command line,
// and the contract row, the contract's refund history and the claim's detail
// show it as a clerk sees them, through the real widgets against the
// stand-in. The detail recomputes without storing anything; the history
// reads again when the detail closes.
#include "RefundFixture.h"

#include <QFile>
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

#include "refunds/RefundDetailScreen.h"
#include "refunds/RefundFormView.h"
#include "refunds/RefundHistoryScreen.h"
#include "refunds/RefundHistoryView.h"
#include "refunds/RefundRegistrationScreen.h"

#include <QLineEdit>
#include <QPushButton>

using namespace kaden;
using namespace kaden::test;
using ListState = ContractListScreen::State;
using HistoryState = RefundHistoryScreen::State;
using DetailState = RefundDetailScreen::State;

namespace {
// The contract list's child screen and the widget that draws it both carry this name, so one
// constant finds the screen by child() and the view by findChild().
const QString kHistory = QStringLiteral("haraikakuninmc");
// Names the detail as a child of the history, not of the contract list, so it can be reached only
// through an existing history screen.
const QString kDetail = QStringLiteral("hahyouzimc");
} // namespace

// Each test starts on a searched contract list and works down from there: openHistory() presses a
// button on a contract row, openDetail() presses one on a history row. The screens nest the same
// way, list over history over detail, and each parent's dame reads 1 while its child is open and 0
// once it has closed. Requests are judged by the fixture's counts and recorded fields, results by
// the widgets and the database.
class RefundHistoryTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void approvedClaimShowsOnRowHistoryAndDetail();
    // Qt Test pairs this slot with historyRows() by the _data suffix; renaming one without the
    // other leaves the test without its rows.
    void historyRows_data();
    void historyRows();
    void emptyHistoryAndItsReread();
    void historyAsCsv();
    void detailOfAMissingClaim();
    void applicationDetailIsTheSameScreenConfigured();

private:
    // Files a claim from row 1 as a clerk: a maker repair of 18000 + tax.
    bool fileClaim();
    // The row number n counts from 1, as it does on screen.
    bool openHistory(int n = 1);
    bool openDetail(int n = 1);
    RefundHistoryScreen* history() { return qobject_cast<RefundHistoryScreen*>(f->list()->child(kHistory)); }
    // Goes through history(), so the history must have been opened before this is called.
    RefundDetailScreen* detail() { return qobject_cast<RefundDetailScreen*>(history()->child(kDetail)); }
    // Searches the client's whole window by type and name, which also shows that the view really
    // sits in it.
    RefundHistoryView* historyView() { return f->client->window()->findChild<RefundHistoryView*>(kHistory); }
    // A claim stored straight into the contract's history, as approved in earlier years.
    void storeRefund(const QString& hayobi3, const QString& hayobi4, int month, const QString& content);

    // Holds client, head office and database of one test. It is built in init() and dropped in
    // cleanup(), so nothing stored by one test reaches the next.
    std::unique_ptr<RefundFixture> f;
};

// The order matters: the list needs a login and the search needs the list. If a step fails here,
// Qt Test skips the test function itself.
void RefundHistoryTest::init() {
    f = std::make_unique<RefundFixture>();
    QVERIFY(f->login());
    QVERIFY(f->openList());
    QVERIFY(f->searchContract());
}

void RefundHistoryTest::cleanup() {
    f.reset();
}

// Requires exactly one application afterwards, which is what lets the callers take
// applications()[0] as the claim just filed.
bool RefundHistoryTest::fileClaim() {
    return f->fileClaim() && f->applications().size() == 1;
}

bool RefundHistoryTest::openHistory(int n) {
    if (!f->click(f->row(n)->button(QStringLiteral("harakakubutton")))) return false;
    return f->client->stepUntil([this] { return history()->state() == HistoryState::list; });
}

// Waits for either outcome, the filled form or a detail gone idle, so a failed read ends the wait
// early. The final check then lets the form alone count as opened.
bool RefundHistoryTest::openDetail(int n) {
    if (!f->click(historyView()->rows()->row(n)->button(QStringLiteral("modoshibutton")))) return false;
    return f->client->stepUntil([this] {
        return detail()->state() == DetailState::form || detail()->idle();
    }) && detail()->state() == DetailState::form;
}

// The year 2024 and the day 3 are fixed, so month 4 shows as 2024年4月3日. hayobi3 is the amount;
// hayobi4 is the repair type, "1" for a maker repair, "0" or empty for a store repair.
void RefundHistoryTest::storeRefund(const QString& hayobi3, const QString& hayobi4, int month,
                                    const QString& content) {
    QMap<QString, QString> v = {{"hayobi3", hayobi3},
                                {"hayobi4", hayobi4},
                                {"hayobig", content},
                                {"hayobim", "2024"},
                                {"hayobin", QString::number(month)},
                                {"hayobio", "3"},
                                {"hakinga", "100000"},
                                {"hatname", "払戻 一郎"}};
    // A failed check returns from this helper and marks the test as failed, but the calling test
    // runs on.
    QVERIFY(f->server.office().addRefund(QStringLiteral("velmaron"), f->contractId, v) > 0);
}

void RefundHistoryTest::approvedClaimShowsOnRowHistoryAndDetail() {
    // The row before: one refund of 20000 on a price of 100000.
    QCOMPARE(f->row(1)->fieldText("yobif"), QStringLiteral("1"));
    QCOMPARE(f->row(1)->fieldText("yobihx"), QStringLiteral("80000"));
    QVERIFY(fileClaim());
    // Pending: nothing on the row moves.
    QCOMPARE(f->row(1)->fieldText("yobif"), QStringLiteral("1"));
    const QString application = f->applications()[0]["id"];

    // The head office approves it from its command line.
    QCOMPARE(f->admin({"--approve", application}), 0);
    QCOMPARE(f->contractRow()["yobif"], QStringLiteral("2"));
    QCOMPARE(f->contractRow()["yobih"], QStringLiteral("39800"));
    // The year the clerk gave as the application date differs from the
    // year the head office entered it, and the contract's two history years
    // differ from each other: the reads below must send each from its own source.
    // The stored record's own copies of the store's name and ID differ from
    // the ones the list hands over, which the detail shows.
    f->sql(QStringLiteral("UPDATE refunds SET hayobim = '2024', hakanri = '旧店名', hasibid = 'oldid'"
                          " WHERE contract_id = %1")
               .arg(f->contractId));
    f->sql(QStringLiteral("UPDATE contracts SET yobi3 = '2021', yobi4 = '2023' WHERE id = %1").arg(f->contractId));
    // The clerk searches again: the new refund count and remaining guarantee.
    QVERIFY(f->searchContract());
    QCOMPARE(f->row(1)->fieldText("yobif"), QStringLiteral("2"));
    QCOMPARE(f->row(1)->fieldText("yobihx"), QStringLiteral("60200"));

    // The history lists it, under the contract it belongs to.
    QVERIFY(openHistory());
    QVERIFY(historyView()->isVisible());
    QCOMPARE(f->list()->dame, 1);
    const auto sent = f->lastFields("haraiyomu");
    QStringList names;
    for (const auto& p : sent)
        names << p.first;
    QCOMPARE(names,
             (QStringList{"dameda", "command", "ango", "kaiinidwa", "idnowa", "nendo1", "nendo2", "end"}));
    QCOMPARE(ListFixture::valueOf(sent, "idnowa"), QString::number(f->contractId));
    // The stand-in reads neither, so only the request shows which is which.
    QCOMPARE(ListFixture::valueOf(sent, "nendo1"), QStringLiteral("2021"));
    QCOMPARE(ListFixture::valueOf(sent, "nendo2"), QStringLiteral("2023"));
    QCOMPARE(f->shown(kHistory, "namaewa"), QStringLiteral("てんぽ電機"));
    QCOMPARE(f->shown(kHistory, "hatname"), QStringLiteral("払戻 一郎"));
    QCOMPARE(f->shown(kHistory, "makermei"), QStringLiteral("東栄電機"));
    QCOMPARE(f->shown(kHistory, "syouhinmei"), QStringLiteral("冷蔵庫"));
    const QList<DbRow> refunds = f->refunds();
    QCOMPARE(refunds.size(), 1);
    ListRowView* row = historyView()->rows()->row(1);
    QCOMPARE(row->fieldText("no"), QStringLiteral("1"));
    QCOMPARE(row->fieldText("hamakerwa"), QStringLiteral("メーカー修理"));
    QCOMPARE(row->fieldText("hayobil"), refunds[0]["id"]);
    QCOMPARE(row->fieldText("hayobi3"), QStringLiteral("19800"));
    QCOMPARE(row->fieldText("hayobig"), refunds[0]["hayobig"]);
    QCOMPARE(row->fieldText("hsyoukikan"), QStringLiteral("2024年6月20日"));
    QCOMPARE(historyView()->rows()->row(2)->fieldText("no"), QString()); // empty rows below
    QVERIFY(!historyView()->rows()->listsaki() || !historyView()->rows()->listsaki()->isVisible());
    grabPng(f->client->window(), QStringLiteral("refund-history-1280x800"));
    f->client->window()->resize(800, 1280);
    grabPng(f->client->window(), QStringLiteral("refund-history-800x1280"));
    f->client->window()->resize(1280, 800);

    // The detail: filled from the stored record, the claim's own amount given back.
    QVERIFY(openDetail());
    QCOMPARE(history()->dame, 1);
    // Busy under its detail, the history's top button does nothing (pressed
    // as a shortcut or a screen reader would, past the detail over it).
    Q_EMIT f->control<QPushButton>(kHistory, "topbutton")->clicked();
    f->client->step(2);
    QCOMPARE(history()->state(), HistoryState::list);
    QCOMPARE(detail()->state(), DetailState::form);
    QCOMPARE(f->list()->state(), ListState::list);
    const auto read = f->lastFields("haraikobetuyomu");
    QCOMPARE(ListFixture::valueOf(read, "idnowa"), refunds[0]["id"]);
    // The application year the row shows, not the year it was entered (2025).
    QCOMPARE(ListFixture::valueOf(read, "nenwa"), QStringLiteral("2024"));
    QCOMPARE(ListFixture::valueOf(read, "kaiinidwa"), QStringLiteral("tenpo"));
    // 100000 - (39800 - 19800)
    QCOMPARE(f->shown(kDetail, "yobihx"), QStringLiteral("80000"));
    for (const auto& [name, value] : QList<QPair<const char*, QString>>{{"tname", "払戻 一郎"},
                                                                        {"kinga", "100000"},
                                                                        {"hnitn", "2024"},
                                                                        {"hoyuu", "2029"},
                                                                        {"yobia", "RF-1"},
                                                                        {"kanri", "てんぽ電機"},
                                                                        {"sibid", "tenpo"},
                                                                        {"hayobii", "10000"},
                                                                        {"hayobi2", "18000"},
                                                                        {"hayobip", "1800"},
                                                                        {"hayobi3", "19800"},
                                                                        {"hayobi5", "1000"},
                                                                        {"hayobiq", "20800"},
                                                                        {"hayobi9", "6"},
                                                                        {"hayobik", "1"},
                                                                        {"hayobio", "20"}})
        QCOMPARE(f->shown(kDetail, name), value);
    QCOMPARE(detail()->computation().selector().ddottisyuri(), QStringLiteral("1"));
    // Change and delete never act; delete reads red at 16.
    auto* change = f->control<QPushButton>(kDetail, "jikkoubutton");
    auto* del = f->control<QPushButton>(kDetail, "delbutton");
    QVERIFY(change && !change->isEnabled());
    QVERIFY(del && !del->isEnabled());
    QVERIFY(del->styleSheet().contains(QStringLiteral("#cc0000")));
    QVERIFY(del->styleSheet().contains(QStringLiteral("16px")));
    QVERIFY(!f->control<QWidget>(kDetail, "syuuricombo"));
    QCOMPARE(f->control<QComboBox>(kDetail, "zyumokucombo")->maxVisibleItems(), 20);
    QCOMPARE(f->control<QComboBox>(kDetail, "niticomboa")->maxVisibleItems(), 10);
    grabPng(f->client->window(), QStringLiteral("refund-detail-1280x800"));
    f->client->window()->resize(800, 1280);
    grabPng(f->client->window(), QStringLiteral("refund-detail-800x1280"));
    f->client->window()->resize(1280, 800);

    // Recompute with another cost: the screen changes, nothing stored does.
    const QList<DbRow> before = f->refunds();
    const DbRow contractBefore = f->contractRow();
    const int stores = f->count("kaiinharaitouroku");
    QVERIFY(f->typeOver(kDetail, "hayobii", "20000"));
    QVERIFY(f->click(kDetail, "keisanbutton"));
    QCOMPARE(f->shown(kDetail, "hayobi3"), QStringLiteral("30800")); // 28000 + 10 %
    QCOMPARE(f->shown(kDetail, "hayobiq"), QStringLiteral("31800"));
    // The selector of a stored claim does not change it.
    QVERIFY(f->click(kDetail, "hanbaibutton"));
    QCOMPARE(detail()->computation().selector().ddottisyuri(), QStringLiteral("1"));
    const int reads = f->count("haraiyomu");
    QVERIFY(f->click(kDetail, "cancelbutton"));
    QVERIFY(f->client->stepUntil(
        [this] { return detail()->idle() && history()->state() == HistoryState::list; }));
    QCOMPARE(f->count("haraiyomu"), reads + 1); // the history reads again
    QCOMPARE(history()->dame, 0);
    QCOMPARE(f->refunds(), before);
    QCOMPARE(f->contractRow(), contractBefore);
    QCOMPARE(f->count("kaiinharaitouroku"), stores);

    // Closing the history makes the contract list read its page again.
    const int listReads = f->count("rirekikensakuyomu");
    QVERIFY(f->click(kHistory, "owaributton"));
    QVERIFY(f->waitFor(ListState::list));
    QCOMPARE(history()->state(), HistoryState::closed);
    QCOMPARE(f->count("rirekikensakuyomu"), listReads + 1);
    QCOMPARE(f->list()->dame, 0);
}

// Three claims leave empty rows below them, twelve exceed the ten rows of the view; the second
// column is the number of filled rows expected.
void RefundHistoryTest::historyRows_data() {
    QTest::addColumn<int>("claims");
    QTest::addColumn<int>("shown");
    QTest::newRow("three claims") << 3 << 3;
    QTest::newRow("twelve claims, ten rows, no paging") << 12 << 10;
}

void RefundHistoryTest::historyRows() {
    QFETCH(int, claims);
    QFETCH(int, shown);
    // The types cycle with k: 1 gives "0", 2 gives an empty type, 3 gives "1". Amount, month and
    // text also follow from k, so a row out of place is noticed.
    for (int k = 1; k <= claims; ++k)
        storeRefund(QString::number(1000 * k),
                    k % 3 == 0   ? "1"
                    : k % 3 == 1 ? "0"
                                 : "",
                    (k - 1) % 12 + 1, QStringLiteral("修理%1■").arg(k));
    QVERIFY(openHistory());
    QCOMPARE(historyView()->rows()->rowCount(), 10);
    // Claims appear in the order they were stored, so row n must show 1000 * n. With twelve
    // claims, the eleventh and twelfth have no row.
    for (int n = 1; n <= 10; ++n) {
        ListRowView* r = historyView()->rows()->row(n);
        if (n > shown) {
            QCOMPARE(r->fieldText("no"), QString());
            // An empty row must not offer its detail button, as there is no claim behind it to
            // open.
            QVERIFY(!r->button(QStringLiteral("modoshibutton"))->isVisible());
            continue;
        }
        QCOMPARE(r->fieldText("no"), QString::number(n));
        QCOMPARE(r->fieldText("hayobi3"), QString::number(1000 * n));
        // "1" is a maker repair; "0" and "" a store repair.
        QCOMPARE(r->fieldText("hamakerwa"),
                 n % 3 == 0 ? QStringLiteral("メーカー修理") : QStringLiteral("販売店修理"));
        QCOMPARE(r->fieldText("hsyoukikan"), QStringLiteral("2024年%1月3日").arg(n));
    }
    // Even twelve claims cost a single request; the history does not fetch a second page for the
    // two that do not fit.
    QCOMPARE(f->count("haraiyomu"), 1);
}

// A list read in one reply goes out from that reply: no further read, the
// exact bytes, amounts plain, dates as YYYY-MM-DD, a formula-like text inert.
void RefundHistoryTest::historyAsCsv() {
    storeRefund("1000", "0", 1, QStringLiteral("-扉,交換"));
    storeRefund("12000", "1", 2, QStringLiteral("基板 \"A\""));
    storeRefund("3000", "", 11, QStringLiteral("修理3■"));
    QVERIFY(openHistory());
    const int reads = f->count("haraiyomu");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("history.csv"));
    ListRowsView* rows = historyView()->rows();
    QString offered;
    rows->setSavePathChooser([&](QWidget*, const QString& suggested) {
        offered = QFileInfo(suggested).fileName();
        return path;
    });
    QVERIFY(f->click(rows->csvButton()));
    QVERIFY(f->client->stepUntil([this] { return !history()->csvExporting(); }));
    QCOMPARE(f->count("haraiyomu"), reads);
    // Named after the contract whose history it holds (not the pending list's name).
    QCOMPARE(offered, QStringLiteral("払戻履歴_契約%1_払戻_一郎-%2.csv")
                          .arg(f->contractId)
                          .arg(QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    QCOMPARE(f->client->app().gaidmc().tyuitext(), RowListScreen::csvSavedText(3));
    QByteArray expected = QByteArray("\xEF\xBB\xBF") + QStringLiteral("No.,修理区分,払戻番号,保証適用額,修理内容,申請日\r\n").toUtf8();
    const QStringList lines = {QStringLiteral("1,販売店修理,%1,1000,\"'-扉,交換\",2024-01-03\r\n"),
                               QStringLiteral("2,メーカー修理,%1,12000,\"基板 \"\"A\"\"\",2024-02-03\r\n"),
                               QStringLiteral("3,販売店修理,%1,3000,修理3■,2024-11-03\r\n")};
    for (int n = 1; n <= 3; ++n)
        expected += lines[n - 1].arg(rows->row(n)->fieldText(QStringLiteral("hayobil"))).toUtf8();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

void RefundHistoryTest::emptyHistoryAndItsReread() {
    // The fixture's contract says one refund, but the history holds none:
    // the header and ten empty rows, without a notice.
    QVERIFY(openHistory());
    // A first read that finds nothing stays silent, whereas the re-read further down, which has
    // lost its claim, shows a notice.
    QVERIFY(!f->client->app().gaidmc().isVisible());
    QCOMPARE(f->shown(kHistory, "hatname"), QStringLiteral("払戻 一郎"));
    QCOMPARE(historyView()->rows()->row(1)->fieldText("no"), QString());
    // A claim that goes away while its detail is open: the re-read finds none and says so.
    storeRefund("5000", "1", 4, QStringLiteral("消える払戻し"));
    // The open history has already done its read, so it must be closed and opened again to pick up
    // the new claim.
    QVERIFY(f->click(kHistory, "owaributton"));
    QVERIFY(f->waitFor(ListState::list));
    QVERIFY(openHistory());
    QVERIFY(openDetail());
    // Deletes behind the client's back: the open detail keeps its data, and only the read after
    // its close can notice the loss.
    f->sql(QStringLiteral("DELETE FROM refunds WHERE contract_id = %1").arg(f->contractId));
    QVERIFY(f->click(kDetail, "cancelbutton"));
    QVERIFY(f->client->stepUntil([this] {
        return history()->state() == HistoryState::list && f->client->app().gaidmc().isVisible();
    }));
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("登録データが存在しません。"));
    QCOMPARE(f->client->app().gaidmc().color(), 0x990000u);
    // The row that showed the claim before must have been cleared, not left standing under the
    // notice.
    QCOMPARE(historyView()->rows()->row(1)->fieldText("no"), QString());
    QCOMPARE(history()->dame, 0);
}

void RefundHistoryTest::detailOfAMissingClaim() {
    storeRefund("5000", "0", 4, QStringLiteral("消える払戻し"));
    QVERIFY(openHistory());
    f->sql(QStringLiteral("DELETE FROM refunds WHERE contract_id = %1").arg(f->contractId));
    const int reads = f->count("haraiyomu");
    // Clicks directly instead of calling openDetail(), which would report failure here because the
    // form is not reached.
    QVERIFY(f->click(historyView()->rows()->row(1)->button(QStringLiteral("modoshibutton"))));
    // The refused detail must also release the history; otherwise dame would stay at 1 and the
    // list would remain busy.
    QVERIFY(f->client->stepUntil([this] { return detail()->idle() && history()->dame == 0; }));
    QVERIFY(f->client->app().gaidmc().isVisible());
    QCOMPARE(f->client->app().gaidmc().color(), 0xFF3300u);
    QCOMPARE(history()->state(), HistoryState::list);
    QCOMPARE(f->count("haraiyomu"), reads); // nothing to read again for
}

void RefundHistoryTest::applicationDetailIsTheSameScreenConfigured() {
    // The confirmation module's detail of a pending application: the same
    // screen class and view, configured for it.
    const auto& c = RefundDetailScreen::Configuration::application();
    // Compares addresses: the configuration must refer to the shared reach object itself, not to
    // an equal copy.
    QCOMPARE(c.reach, &RefundReach::applicationDetail());
    QVERIFY(fileClaim());
    const QString application = f->applications()[0]["id"];
    // Approved meanwhile by another refund on the contract: the application keeps the remaining guarantee it
    // was filed with.
    f->sql(QStringLiteral("UPDATE contracts SET yobih = '50000' WHERE id = %1").arg(f->contractId));
    RefundDetailScreen screen(&f->client->app(), f->list(), c);
    // Declared after the screen it shows, so it is destroyed first and does not outlive it.
    RefundDetailView view(&screen, nullptr);
    // The id goes in as idnowax and leaves in the request as idnowa; the shop's id is sent as idwa
    // by the parts read.
    screen.startWith(
        {{QStringLiteral("idnowax"), application}, {QStringLiteral("kaiinidwa"), QStringLiteral("tenpo")}});
    QVERIFY(f->client->stepUntil([&] { return screen.state() == DetailState::form || screen.idle(); }));
    QCOMPARE(screen.state(), DetailState::form);
    QCOMPARE(ListFixture::valueOf(f->lastFields("kaiinbuhinyomu"), "idwa"), QStringLiteral("tenpo"));
    const auto read = f->lastFields("kariharaikobetuyomu");
    QCOMPARE(ListFixture::valueOf(read, "idnowa"), application);
    // valueOf() returns this marker for a field that was not sent. The detail of an approved
    // refund does send nenwa, so the two configurations differ here.
    QCOMPARE(ListFixture::valueOf(read, "nenwa"), QStringLiteral("<absent>"));
    QCOMPARE(screen.fields.value("yobihx"), QStringLiteral("80000")); // the stored hayobit
    QCOMPARE(screen.fields.value("kanri"), QStringLiteral("てんぽ電機"));
    QCOMPARE(screen.fields.value("hayobiu"), QStringLiteral("2025年6月20日"));
    QVERIFY(view.findChild<QLineEdit*>(QStringLiteral("hayobiu")));
    // One of the settings that set the two uses apart: 14 visible entries here against 10 in the
    // history's detail, like the 14px button text against 16px.
    QCOMPARE(view.findChild<QComboBox*>(QStringLiteral("niticomboa"))->maxVisibleItems(), 14);
    auto* withdraw = view.findChild<QPushButton*>(QStringLiteral("delbutton"));
    QCOMPARE(withdraw->text(), QStringLiteral("取下げ"));
    QVERIFY(!withdraw->isEnabled());
    QVERIFY(withdraw->styleSheet().contains(QStringLiteral("14px")));
    // Reaches the screen through its fields by the control's name, without a mouse click on the
    // widget. The screen is idle at once, with no waiting in between.
    screen.fields.userPress(QStringLiteral("cancelbutton"), 300);
    QVERIFY(screen.idle());
}

// Supplies main() for this test class. The class is declared in a .cpp file, so its generated moc
// code has to be included below.
QTEST_MAIN(RefundHistoryTest)
#include "RefundHistoryTest.moc"

// Filing a refund claim from a contract row, with mouse and keys on the real
// widgets, against the stand-in head office: the form as it opens, its input
// rules, a claim filed and read back from the database field by field, a
// second press that does not file twice, and the claims that are not filed
// (refused by the head office, lost on the way) with every entry kept.
#include "RefundFixture.h"

#include "app/FormDraft.h"
#include "app/QuestionPanel.h"
#include "refunds/RefundFormView.h"
#include "refunds/RefundRegistrationScreen.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

using namespace kaden;
using namespace kaden::test;
using ListState = ContractListScreen::State;
using State = RefundRegistrationScreen::State;

namespace {
// Finds the claim screen among the contract list's children and, through the fixture, its view and
// controls.
const QString kScreen = QStringLiteral("modoshimc");

// What the clerk enters for one repair.
struct Repair {
    // Decides the type and with it the fee: true is stored as "1" with a fee of 1000, false as "0"
    // with a fee of 500.
    bool maker = true;
    // Together 18000, on which all expected amounts rest: 1800 tax gives 19800, then the fee is
    // added.
    QString parts = "10000", technical = "5000", travel = "3000";
    QString month = "6", day = "1";
    // Holds both characters that are converted on filing. The screen keeps "&" and shows "＝"; the
    // database receives "＆" and "＝".
    QString typedContent = QStringLiteral("扉の&交換=済");
    QString memo = "A&B=C";
};
} // namespace

class RefundRegistrationTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void opensWithTheContractAndTheServersDate();
    void formRules_data();
    void formRules();
    void listRows_data();
    void listRows();
    void claimFiledFromTheRowIsStoredFieldByField();
    void refusedClaimKeepsEveryEntry();
    void claimOnItsWayTakesNoEdits();
    void lostClaimIsFoundOut_data();
    void lostClaimIsFoundOut();
    void missingContractClosesWithItsNotice();
    void cancelReadsTheListAgain();
    void unsentClaimComesBackInTheNextClient();

private:
    bool open(int n = 1);
    bool fillIn(const Repair& r);
    // The claim screen is a child of the contract list; the cast yields null if no such child is
    // there.
    RefundRegistrationScreen* screen() {
        return qobject_cast<RefundRegistrationScreen*>(f->list()->child(kScreen));
    }
    // Every text field of the form as shown.
    QHash<QString, QString> entries() {
        // Keyed by object name, so that two snapshots compare as a whole. Lists and the repair
        // type are not text fields and are left out, which is why tests check the selector
        // separately.
        QHash<QString, QString> e;
        for (QLineEdit* l : f->screenView(kScreen)->findChildren<QLineEdit*>())
            e.insert(l->objectName(), l->text());
        return e;
    }

    std::unique_ptr<RefundFixture> f;
};

// Runs before each test function and each data row, so every rule in formRules() gets a client and
// a database of its own.
void RefundRegistrationTest::init() {
    f = std::make_unique<RefundFixture>();
    QVERIFY(f->login());
    QVERIFY(f->openList());
    QVERIFY(f->searchContract());
}

void RefundRegistrationTest::cleanup() {
    f.reset();
}

// Ends the wait on the ready form or on a screen gone idle, so a contract that cannot be read
// fails at once. Reaching stopmae is what counts as open.
bool RefundRegistrationTest::open(int n) {
    if (!f->click(f->row(n)->button(QStringLiteral("modoshibutton")))) return false;
    return f->client->stepUntil([this] { return screen()->state() == State::stopmae || screen()->idle(); }) &&
           screen()->state() == State::stopmae;
}

// Enters a whole repair in the clerk's order and finishes with the compute button, so the amounts
// are ready to be checked or filed. It stops at the first step that fails.
bool RefundRegistrationTest::fillIn(const Repair& r) {
    const QString s = kScreen;
    if (!f->click(s, r.maker ? "makerbutton" : "hanbaibutton")) return false;
    // The choice must come first: it writes the item and a "■" into hayobig, and the typed text is
    // appended to what shown() then returns.
    if (!f->choose(s, "syuuricombo", 1) ||
        !f->typeOver(s, "hayobig", f->shown(s, "hayobig") + r.typedContent))
        return false;
    // Two choices from the same list add up, so hayobih ends as both part names, each followed by
    // "■".
    if (!f->choose(s, "zyumokucombo", 1) || !f->choose(s, "zyumokucombo", 2)) return false;
    if (!f->typeOver(s, "hayobii", r.parts) || !f->typeOver(s, "hayobij", r.technical) ||
        !f->typeOver(s, "hayobi1", r.travel) || !f->typeOver(s, "hayobi6", r.memo))
        return false;
    // These lists fill the repair month and day, hayobi9 and hayobik, which open empty. The year
    // is left as the form preset it.
    if (!f->choose(s, "tukicomboax", r.month) || !f->choose(s, "niticomboax", r.day)) return false;
    return f->click(s, "keisanbutton");
}

void RefundRegistrationTest::opensWithTheContractAndTheServersDate() {
    QVERIFY(open());
    QVERIFY(f->screenView(kScreen)->isVisible());
    QCOMPARE(f->list()->dame, 1); // the list is busy while the claim is open
    // The reads in their order, with their fields.
    auto names = [](const QList<QPair<QString, QString>>& fields) {
        QStringList n;
        for (const auto& p : fields)
            n << p.first;
        return n;
    };
    // The parts list is the same for every contract, so this request carries no contract id.
    QCOMPARE(names(f->lastFields("buhinyomu")), (QStringList{"dameda", "command", "ango", "end"}));
    const auto read = f->lastFields("keiyakukobetuyomu");
    QCOMPARE(names(read), (QStringList{"dameda", "command", "ango", "idnowa", "nenwa", "tukiwa", "end"}));
    QCOMPARE(ListFixture::valueOf(read, "idnowa"), QString::number(f->contractId));
    QCOMPARE(ListFixture::valueOf(read, "nenwa"), QStringLiteral("2024"));
    QCOMPARE(ListFixture::valueOf(read, "tukiwa"), QStringLiteral("5"));

    // The application date is preset in full as 2025, 6, 20. Of the repair date only the year is,
    // since month and day are for the clerk to enter. Amounts start at "0", not empty.
    const QList<QPair<QString, QString>> expected = {
        {"tname", "払戻 一郎"}, {"yobia", "RF-1"}, {"kinga", "100000"},     {"hnitn", "2024"},
        {"hoyuu", "2029"},      {"hoyun", "9"},    {"kanri", "てんぽ電機"}, {"sibid", "tenpo"},
        {"yobihx", "80000"}, // 100000 less the 20000 refunded
        {"hayobim", "2025"},    {"hayobin", "6"},  {"hayobio", "20"},       {"hayobi8", "2025"},
        {"hayobi9", ""},        {"hayobik", ""},   {"hayobii", "0"},        {"hayobi3", "0"},
        {"hayobiq", "0"},       {"hayobig", ""},   {"hayobih", ""}};
    for (const auto& [name, value] : expected)
        QCOMPARE(f->shown(kScreen, name), value);
    // No repair type yet; the lists hold their captions and the server's items.
    QCOMPARE(screen()->computation().selector().ddottisyuri(), QString());
    auto* years = f->control<QComboBox>(kScreen, "nencombobx");
    // The caption and six years make seven entries.
    QCOMPARE(years->count(), 7); // "年", 2025 .. 2020
    QCOMPARE(years->itemText(0), QStringLiteral("年"));
    QCOMPARE(years->itemText(1), QStringLiteral("2025"));
    QCOMPARE(years->itemText(6), QStringLiteral("2020"));
    // The caption and 31 days, whatever the month.
    QCOMPARE(f->control<QComboBox>(kScreen, "niticomboa")->count(), 32);
    auto* parts = f->control<QComboBox>(kScreen, "zyumokucombo");
    QCOMPARE(parts->itemText(0), QStringLiteral("部品名"));
    // Needs more than the caption and one part, because fillIn() picks entries 1 and 2.
    QVERIFY(parts->count() > 2);
    QCOMPARE(f->control<QComboBox>(kScreen, "syuuricombo")->itemText(0), QStringLiteral("修理内容"));
    // The register and cancel buttons act; there is no delete button here.
    QVERIFY(f->control<QPushButton>(kScreen, "jikkoubutton")->isEnabled());
    // The detail screen does have a button of this name, so its absence here is a property of the
    // registration form.
    QVERIFY(!f->control<QPushButton>(kScreen, "delbutton"));
}

void RefundRegistrationTest::formRules_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<bool>("imeOff");
    QTest::addColumn<bool>("filledColour");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("application year") << "hayobim" << 4 << false << true << "20a251"
                                      << "2025";
    QTest::newRow("repair month") << "hayobi9" << 2 << false << true << "1x23"
                                  << "12";
    QTest::newRow("repair day") << "hayobik" << 2 << false << true << "31"
                                << "31";
    // A cost takes eight digits (99,999,999 yen).
    QTest::newRow("parts cost") << "hayobii" << 8 << true << false << "12,500"
                                << "12500";
    QTest::newRow("technical fee") << "hayobij" << 8 << true << false << "123456789"
                                   << "12345678";
    QTest::newRow("travel cost") << "hayobi1" << 8 << true << false << "-30"
                                 << "30";
    QTest::newRow("refund amount") << "hayobi3" << 32767 << false << true << "1e3"
                                   << "13";
    QTest::newRow("free text") << "hayobi6" << 32767 << false << false << "x=1&y"
                               << "x=1&y";
}

void RefundRegistrationTest::formRules() {
    QFETCH(QString, field);
    QFETCH(int, maxLength);
    QFETCH(bool, imeOff);
    QFETCH(bool, filledColour);
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QVERIFY(open());
    auto* e = f->control<QLineEdit>(kScreen, field);
    QVERIFY(e);
    QCOMPARE(e->maxLength(), maxLength);
    // The costs are typed with the input method off.
    QCOMPARE(!e->testAttribute(Qt::WA_InputMethodEnabled), imeOff);
    QCOMPARE(e->styleSheet().contains(QStringLiteral("#e7ffe6"), Qt::CaseInsensitive), filledColour);
    // Fields open with a preset such as "0" or 2025, which would otherwise mix with the typed text
    // and use up its length.
    QVERIFY(f->typeOver(kScreen, field, QString()));
    // Sends one key at a time, so each character passes the field's validator; setting the text by
    // program would go round it.
    QTest::keyClicks(e, typed);
    QCOMPARE(e->text(), kept);
    // The screen's own copy of the value must follow the widget, as it is the screen that files
    // the claim.
    QCOMPARE(screen()->fields.value(field), kept);
}

// The rows each list of the claim opens with.
void RefundRegistrationTest::listRows_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("rows");
    QTest::newRow("application year") << "nencombob" << 6;
    QTest::newRow("application month") << "tukicomboa" << 8;
    QTest::newRow("application day") << "niticomboa" << 10;
    QTest::newRow("repair request year") << "nencombobx" << 6;
    QTest::newRow("repair request month") << "tukicomboax" << 8;
    QTest::newRow("repair request day") << "niticomboax" << 10;
    QTest::newRow("parts") << "zyumokucombo" << 12;
    QTest::newRow("repair contents") << "syuuricombo" << 20;
}

void RefundRegistrationTest::listRows() {
    QFETCH(QString, list);
    QFETCH(int, rows);
    QVERIFY(open());
    auto* c = f->control<QComboBox>(kScreen, list);
    QVERIFY(c);
    QCOMPARE(c->maxVisibleItems(), rows);
}

void RefundRegistrationTest::claimFiledFromTheRowIsStoredFieldByField() {
    QVERIFY(open());
    // Tab order of the claim: repair, parts, the three costs, the computed amounts, the free texts.
    QWidget* w = f->control<QLineEdit>(kScreen, "hayobig");
    QStringList order;
    // The focus chain also contains labels and containers, which the inner loop skips. The chain
    // is a ring and hayobig itself qualifies, so that loop comes to an end.
    for (int i = 0; i < 12; ++i, w = w->nextInFocusChain()) {
        while (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QComboBox*>(w) && !qobject_cast<QPushButton*>(w))
            w = w->nextInFocusChain();
        order << w->objectName();
    }
    QCOMPARE(order, (QStringList{"hayobig", "hayobih", "hayobii", "hayobij", "hayobi1", "hayobi2", "hayobip",
                                 "hayobi5", "hayobiq", "hayobi3", "hayobi6", "hayobi7"}));

    const Repair r;
    QVERIFY(fillIn(r));
    auto* contents = f->control<QComboBox>(kScreen, "syuuricombo");
    auto* parts = f->control<QComboBox>(kScreen, "zyumokucombo");
    // An item picked from the list is followed by "■", and the typed text comes after it.
    const QString content = contents->itemText(1) + QStringLiteral("■") + r.typedContent;
    const QString partNames =
        parts->itemText(1) + QStringLiteral("■") + parts->itemText(2) + QStringLiteral("■");
    QCOMPARE(f->shown(kScreen, "hayobig"), content);
    QCOMPARE(f->shown(kScreen, "hayobih"), partNames);
    // 18000 + 10 % tax = 19800; the maker repair's fee 1000 only in the total.
    for (const auto& [name, value] : QList<QPair<const char*, const char*>>{{"hayobi2", "18000"},
                                                                            {"hayobip", "1800"},
                                                                            {"hayobi3", "19800"},
                                                                            {"hayobi5", "1000"},
                                                                            {"hayobiq", "20800"}})
        QCOMPARE(f->shown(kScreen, name), QString::fromLatin1(value));
    grabPng(f->client->window(), QStringLiteral("refund-registration-1280x800"));
    f->client->window()->resize(800, 1280);
    grabPng(f->client->window(), QStringLiteral("refund-registration-800x1280"));
    f->client->window()->resize(1280, 800);

    // Taken before filing, so that the list's single re-read afterwards can be counted.
    const int listReads = f->count("rirekikensakuyomu");
    // Two presses before the head office answers: one claim.
    auto* reg = f->control<QPushButton>(kScreen, "jikkoubutton");
    // Both clicks are delivered before the client is stepped again, so the second one meets a
    // claim still on its way.
    QTest::mouseClick(reg, Qt::LeftButton);
    QTest::mouseClick(reg, Qt::LeftButton);
    QVERIFY(f->client->stepUntil([this] { return screen()->idle(); }));
    QCOMPARE(f->count("kaiinharaitouroku"), 1);
    QCOMPARE(f->client->app().gaidmc().tyuitext(), RefundRegistrationScreen::filedText());
    QCOMPARE(f->client->app().gaidmc().color(), 0x009900u);
    // The list reads its page again and is free.
    QVERIFY(f->waitFor(ListState::list));
    QCOMPARE(f->count("rirekikensakuyomu"), listReads + 1);
    QCOMPARE(f->list()->dame, 0);
    // On screen "=" became "＝"; "&" stays.
    QCOMPARE(screen()->fields.value("hayobi6"), QStringLiteral("A&B＝C"));

    // Read from the database, not from the screen, so the comparison covers sending, conversion
    // and storing.
    const QList<DbRow> stored = f->applications();
    QCOMPARE(stored.size(), 1);
    const DbRow c = f->contractRow();
    const QString member = f->client->app().member("kaishibu");
    // The expected record mixes three sources: values copied from the contract, entries of the
    // clerk, and computed ones. hayobif is the contract's count of 1 plus this claim, and hayobit
    // keeps the 80000 that remained before it, which the application's detail shows later.
    const QList<QPair<QString, QString>> expected = {
        {"state", "pending"},
        {"haidnow", QString::number(f->contractId)},
        {"hasibid", "tenpo"},
        {"hatnenw", "2025"},
        {"hattuki", "6"},
        {"hatniti", "20"},
        {"hatname", "払戻 一郎"},
        {"hasumai", c["sumai"]},
        {"hayubin", "105-0011"},
        {"hadenwa", "03-5555-0101"},
        {"hakanri", "てんぽ電機"},
        {"hasnenw", "2024"},
        {"hastuki", "5"},
        {"hasniti", "10"},
        {"hafkana", "けんさく"},
        {"habikou", c["bikou"]},
        {"hamaker", "東栄電機"},
        {"hahinme", "冷蔵庫"},
        {"hakeisi", "GR-123"},
        {"haseiba", "SN001"},
        {"hakinga", "100000"},
        {"hahonen", "5"},
        {"hahokin", "5000"},
        {"hahnitn", "2024"},
        {"hahnitt", "5"},
        {"hahniti", "10"},
        {"hahoyuu", "2029"},
        {"hahoyut", "5"},
        {"hahoyun", "9"},
        {"hayobia", "RF-1"},
        {"hayobib", c["yobib"]},
        {"hayobic", "1500"},
        {"hayobid", "1000"},
        {"hayobie", "2500"},
        {"hayobif", "2"}, // the contract's one refund and this claim
        {"hayobig", contents->itemText(1) + QStringLiteral("■扉の＆交換＝済")},
        {"hayobih", partNames},
        {"hayobii", "10000"},
        {"hayobij", "5000"},
        {"hayobi1", "3000"},
        {"hayobi2", "18000"},
        {"hayobi3", "19800"},
        {"hayobi4", "1"},
        {"hayobi5", "1000"},
        {"hayobi6", "A＆B＝C"},
        {"hayobi7", ""},
        {"hayobi8", "2025"},
        {"hayobi9", "6"},
        {"hayobik", "1"},
        {"hayobim", "2025"},
        {"hayobin", "6"},
        {"hayobio", "20"},
        {"hayobip", "1800"},
        {"hayobiq", "20800"},
        {"hayobis", member},
        {"hayobit", "80000"},
        {"hayobiu", "2025年6月20日"}};
    // An empty result means that the record agrees; otherwise the text becomes the failure message
    // and names what differs.
    const QString diff = differences(stored[0], expected);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    // The decades and the activity line travel after the record.
    const auto sent = f->lastFields("kaiinharaitouroku");
    QCOMPARE(ListFixture::valueOf(sent, "maenen"), QStringLiteral("2020"));
    QCOMPARE(ListFixture::valueOf(sent, "imanen"), QStringLiteral("2020"));
    QCOMPARE(ListFixture::valueOf(sent, "logdata"),
             QStringLiteral("てんぽ電機の顧客(払戻 一郎)さんの払戻し申請登録【") +
                 f->client->app().kanriname + QStringLiteral("】"));
    // Nothing on the contract moves until the head office approves.
    QCOMPARE(f->contractRow()["yobif"], QStringLiteral("1"));
    QCOMPARE(f->contractRow()["yobih"], QStringLiteral("20000"));
}

void RefundRegistrationTest::refusedClaimKeepsEveryEntry() {
    QVERIFY(open());
    Repair r;
    r.maker = false;
    QVERIFY(fillIn(r));
    // 18000 + 1800 tax = 19800, plus 500.
    QCOMPARE(f->shown(kScreen, "hayobiq"), QStringLiteral("20300")); // store repair: fee 500
    // Meanwhile the head office paid out most of the guarantee on this contract.
    f->sql(QStringLiteral("UPDATE contracts SET yobih = '90000' WHERE id = %1").arg(f->contractId));
    // Taken after the computation and before the press, so the amounts are part of what must
    // survive.
    const QHash<QString, QString> before = entries();
    QVERIFY(f->click(kScreen, "jikkoubutton"));
    QVERIFY(f->client->stepUntil([this] { return screen()->state() == State::stopmae; }));
    QCOMPARE(f->count("kaiinharaitouroku"), 1);
    // The reason, never the success notice.
    const QString notice = f->client->app().gaidmc().tyuitext();
    // The notice opens with the general sentence that nothing was stored and then carries the head
    // office's own reason.
    QVERIFY2(notice.startsWith(RefundRegistrationScreen::notStoredText()), qPrintable(notice));
    QVERIFY2(notice.contains(QStringLiteral("保証可能限度金額を越えています")), qPrintable(notice));
    QCOMPARE(f->applications().size(), 0);
    // Every entry as it was (the free texts as they were sent: "=" shows as "＝").
    QHash<QString, QString> after = entries();
    // Only these two entries contain "=", so a change in another field makes the comparison fail.
    QHash<QString, QString> expected = before;
    for (const char* name : {"hayobig", "hayobi6"})
        expected[QLatin1String(name)].replace(QLatin1Char('='), QStringLiteral("＝"));
    QCOMPARE(after, expected);
    QCOMPARE(screen()->computation().selector().ddottisyuri(), QStringLiteral("0"));
    QCOMPARE(screen()->dame, 0);
    // The form is still open, so the list must stay busy even though the screen itself is free
    // again.
    QCOMPARE(f->list()->dame, 1);
    // Corrected, it is filed from the same form.
    f->sql(QStringLiteral("UPDATE contracts SET yobih = '20000' WHERE id = %1").arg(f->contractId));
    QVERIFY(f->closeNoticesWithOk());
    QVERIFY(f->click(kScreen, "jikkoubutton"));
    QVERIFY(f->client->stepUntil([this] { return screen()->idle(); }));
    QCOMPARE(f->applications().size(), 1);
    QCOMPARE(f->applications()[0]["hayobi4"], QStringLiteral("0"));
}

// From the press until the head office has answered, the form takes no
// edits and shows so; refused, it takes them again with every entry.
void RefundRegistrationTest::claimOnItsWayTakesNoEdits() {
    QVERIFY(open());
    QVERIFY(fillIn(Repair{}));
    f->sql(QStringLiteral("UPDATE contracts SET yobih = '90000' WHERE id = %1").arg(f->contractId));
    ScreenView* view = f->screenView(kScreen);
    const auto taking = [view] {
        QStringList names;
        for (QLineEdit* e : view->findChildren<QLineEdit*>())
            if (!view->form()->entry(e->objectName())->readOnly && e->isEnabled() && !e->isReadOnly())
                names << e->objectName();
        for (QComboBox* c : view->findChildren<QComboBox*>())
            if (c->isEnabled()) names << c->objectName();
        for (QPushButton* b : view->findChildren<QPushButton*>())
            if (view->form()->entry(b->objectName()) && b->isEnabled()) names << b->objectName();
        names.sort();
        return names;
    };
    const QStringList all = taking();
    QVERIFY(all.contains("hayobii") && all.contains("syuuricombo") && all.contains("cancelbutton"));
    const QHash<QString, QString> before = entries();
    QWidget* at = f->control<QLineEdit>(kScreen, "hayobij");
    at->setFocus(Qt::TabFocusReason);
    QTest::keyClick(at, Qt::Key_F9);
    QCOMPARE(screen()->state(), State::loop2); // the answer is read at the next step

    QCOMPARE(taking(), QStringList());
    QVERIFY(f->control<QLineEdit>(kScreen, "hayobii")->property("frozen").toBool());
    QVERIFY(!f->typeOver(kScreen, "hayobii", "99999"));
    auto* content = f->control<QComboBox>(kScreen, "syuuricombo");
    const int item = content->currentIndex();
    QTest::keyClick(content, Qt::Key_Down);
    QCOMPARE(content->currentIndex(), item);
    QTest::mouseClick(f->control<QPushButton>(kScreen, "hanbaibutton"), Qt::LeftButton);
    QTest::keyClick(at, Qt::Key_Escape);
    QCOMPARE(screen()->state(), State::loop2);
    QHash<QString, QString> expected = before;
    for (const char* name : {"hayobig", "hayobi6"})
        expected[QLatin1String(name)].replace(QLatin1Char('='), QStringLiteral("＝"));
    QCOMPARE(entries(), expected);
    QCOMPARE(screen()->computation().selector().ddottisyuri(), QStringLiteral("1"));

    QVERIFY(f->client->stepUntil([this] { return screen()->state() == State::stopmae; }));
    QCOMPARE(f->applications().size(), 0);
    QCOMPARE(taking(), all);
    QCOMPARE(entries(), expected);
    QCOMPARE(QApplication::focusWidget(), at);
    QVERIFY(f->typeOver(kScreen, "hayobii", "9000"));
}

// A claim whose answer is lost on the way: the form is held, the client
// reads the member's pending applications (again, while the head office
// does not answer) and tells the clerk whether the claim is among them
// before anything can be sent again; the claim is never sent twice.
void RefundRegistrationTest::lostClaimIsFoundOut_data() {
    QTest::addColumn<int>("storeFault");  // FaultServer::Fault of the claim
    QTest::addColumn<int>("silentReads"); // pending reads that fail first
    QTest::addColumn<bool>("filed");
    QTest::newRow("not filed (error status)") << int(FaultServer::Fault::status500) << 0 << false;
    QTest::newRow("filed, its answer lost") << int(FaultServer::Fault::lostAnswer) << 0 << true;
    QTest::newRow("filed, the head office silent a while") << int(FaultServer::Fault::lostAnswer) << 2 << true;
}

void RefundRegistrationTest::lostClaimIsFoundOut() {
    QFETCH(int, storeFault);
    QFETCH(int, silentReads);
    QFETCH(bool, filed);
    QVERIFY(open());
    QVERIFY(fillIn(Repair{}));
    const QHash<QString, QString> before = entries();
    const int listReads = f->count("rirekikensakuyomu");
    f->faults.setFault(QStringLiteral("kaiinharaitouroku"), FaultServer::Fault(storeFault), 1);
    if (silentReads > 0)
        f->faults.setFault(QStringLiteral("kaiinharaiyomu"), FaultServer::Fault::status500, silentReads);
    QVERIFY(f->click(kScreen, "jikkoubutton"));
    QVERIFY(f->client->stepUntil([this] { return screen()->state() == State::kakunin; }));
    QCOMPARE(f->client->app().gaidmc().tyuitext(), RefundRegistrationScreen::findingOutText());
    QVERIFY(f->client->stepUntil([&] { return f->faults.count(QStringLiteral("kaiinharaiyomu")) == silentReads + 1 &&
                                              screen()->state() != State::kakunin; }));
    QCOMPARE(f->faults.count(QStringLiteral("kaiinharaitouroku")), 1); // never sent again by itself
    QCOMPARE(f->applications().size(), filed ? 1 : 0);
    if (filed) {
        QVERIFY(f->client->stepUntil([&] { return screen()->idle() && f->list()->state() == ListState::list; }));
        QCOMPARE(f->client->app().gaidmc().tyuitext(), RefundRegistrationScreen::foundFiledText());
        QCOMPARE(f->count("rirekikensakuyomu"), listReads + 1); // the list reads its rows again
        return;
    }
    QCOMPARE(screen()->state(), State::stopmae);
    QCOMPARE(f->client->app().gaidmc().tyuitext(), RefundRegistrationScreen::foundNotFiledText());
    QHash<QString, QString> expected = before;
    for (const char* name : {"hayobig", "hayobi6"})
        expected[QLatin1String(name)].replace(QLatin1Char('='), QStringLiteral("＝"));
    QCOMPARE(entries(), expected);
    // The notice that sends the clerk elsewhere names where pending claims are.
    QVERIFY(!RefundRegistrationScreen::outcomeUnknownText().contains(QStringLiteral("払戻履歴")));
}

void RefundRegistrationTest::missingContractClosesWithItsNotice() {
    // The contract went away between the list read and the click.
    f->sql(QStringLiteral("DELETE FROM contracts WHERE id = %1").arg(f->contractId));
    const int reads = f->count("rirekikensakuyomu");
    // Pressed directly, because open() reports success only for a form that becomes ready, and
    // here none does.
    QVERIFY(f->click(f->row(1)->button(QStringLiteral("modoshibutton"))));
    QVERIFY(f->client->stepUntil([this] { return screen()->idle() && f->list()->dame == 0; }));
    // The view may not exist or may be hidden; either way the clerk sees no empty form.
    QVERIFY(!f->screenView(kScreen) || !f->screenView(kScreen)->isVisible());
    QVERIFY(f->client->app().gaidmc().isVisible());
    QCOMPARE(f->client->app().gaidmc().color(), 0xFF3300u);
    QCOMPARE(f->list()->state(), ListState::list);
    // An opening that failed changed nothing, so the list is released without a new read, unlike
    // after a cancel.
    QCOMPARE(f->count("rirekikensakuyomu"), reads);
}

void RefundRegistrationTest::cancelReadsTheListAgain() {
    QVERIFY(open());
    const int reads = f->count("rirekikensakuyomu");
    QVERIFY(f->click(kScreen, "cancelbutton"));
    QVERIFY(f->waitFor(ListState::list));
    QVERIFY(screen()->idle());
    // The list reads again even though no claim was filed, because it does so whenever an open
    // claim form is closed.
    QCOMPARE(f->count("rirekikensakuyomu"), reads + 1);
    QCOMPARE(f->count("kaiinharaitouroku"), 0);
    // Opened again, the selector starts with no type chosen.
    QVERIFY(open());
    QCOMPARE(screen()->computation().selector().ddottisyuri(), QString());
    QCOMPARE(f->shown(kScreen, "hayobii"), QStringLiteral("0"));
}

// The claim typed and never sent (the client ended) is offered to the next
// client for the same contract, with every entry and the repair type.
void RefundRegistrationTest::unsentClaimComesBackInTheNextClient() {
    QVERIFY(open());
    Repair r;
    // The store repair is the sharper case: its "0" must come back as a choice and not be taken
    // for no type.
    r.maker = false;
    QVERIFY(fillIn(r));
    // Belongs to the first client and is not used after that client has been destroyed.
    FormDraft* d = screen()->draft();
    // The draft has to be written out, with no write outstanding, before the client ends;
    // otherwise there might be nothing to offer.
    QVERIFY(f->client->stepUntil([d] { return d->writes() > 0 && !d->pending(); }));
    const QHash<QString, QString> typed = entries();
    // The claim was not sent, so "=" is still the character typed.
    QCOMPARE(typed.value("hayobi6"), r.memo);

    // Ends the old client before the new one is built. With the assignment alone, both would exist
    // for a moment on the same home directory.
    f->client.reset();
    // Uses the same home directory, so the new client meets what the first one left there.
    f->client = std::make_unique<Client>(f->home, f->faults.address(), true);
    // Keyboard focus goes to the active window, and the new client's window has to take that place
    // for the typing that follows.
    QApplication::setActiveWindow(f->client->window());
    QVERIFY(f->login());
    QVERIFY(f->openList());
    QVERIFY(f->searchContract());
    QVERIFY(open());
    QVERIFY(screen()->draft()->question()->asking());
    // While the question stands, nothing has been restored; the draft comes in with the answer and
    // not before.
    QCOMPARE(screen()->computation().selector().ddottisyuri(), QString());
    QVERIFY(f->click("fukugenmc", "yesbutton"));
    // The computed amounts are restored too, without pressing the compute button again.
    QCOMPARE(entries(), typed);
    QCOMPARE(screen()->computation().selector().ddottisyuri(), QStringLiteral("0"));

    // Filed: the draft is gone, and the next opening asks nothing.
    QVERIFY(f->click(kScreen, "jikkoubutton"));
    QVERIFY(f->client->stepUntil([this] { return screen()->idle(); }));
    QCOMPARE(f->applications().size(), 1);
    QCOMPARE(f->applications().value(0).value("hayobi4"), QStringLiteral("0"));
    QVERIFY(!QFileInfo::exists(screen()->draft()->path()));
}

// Builds a program of its own from this file, with the moc code of the class included below, as
// the class is declared in a .cpp file.
QTEST_MAIN(RefundRegistrationTest)
#include "RefundRegistrationTest.moc"

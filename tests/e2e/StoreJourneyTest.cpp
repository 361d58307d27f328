// The journeys a store clerk makes through the one window, with mouse and
// keys on the real widgets, against the stand-in head office in this process:
// a member's first contracts from the login form to the contract list and
// back, the calculator's hand-over into the registration, and a yearly
// write-out opened in the browser.
#include "Session.h"
#include "app/StartupScreen.h"

#include "HeadOffice.h"
#include "shell/MainWindowView.h"
#include "app/NoticeView.h"
#include "app/ScreenView.h"
#include "contracts/CalculatorScreen.h"
#include "contracts/ContractConfirmationScreen.h"
#include "contracts/RegistrationScreen.h"
#include "contracts/RegistrationView.h"
#include "lists/ContractListScreen.h"
#include "lists/ContractListView.h"
#include "app/ListRowsView.h"
#include "menu/MainMenuScreen.h"
#include "menu/ServerMessagePanel.h"
#include "menu/ServerMessageView.h"
#include "net/CookieJar.h"
#include "net/Transport.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QDateTime>
#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QPushButton>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUrlQuery>

using namespace kaden;
using namespace kaden::test;

namespace {

using Row = QHash<QString, QString>;

// The shop's calendar in these journeys: 20 June 2026.
const QList<QPair<QString, QString>> kCalendar = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// One clerk at one shop: the head office, the client and its window.
class Shop : public Session {
public:
    // The postal rows go in before start(), so they are there before the client runs. client is
    // used only after start(). The window is made the active one because Qt gives keyboard focus
    // only inside an active window, and the journeys depend on fields gaining and losing focus.
    Shop() : Session(kCalendar) {
        // The postal table of the stand-in starts empty; the two codes the
        // clerks type are in it, as a head office's table would hold them.
        QSqlQuery q(server.office().database());
        // The codes are stored as bare digits, while the journeys type them with a hyphen:
        // 150-0002 has to find 1500002. OR REPLACE lets the insert succeed even if a code is
        // already in the table. Without these rows the waits for a filled sumai would not be met.
        q.exec(QStringLiteral("INSERT OR REPLACE INTO postal_codes (code, address) VALUES "
                              "('1000001', '東京都千代田区千代田'), ('1500002', '東京都渋谷区渋谷')"));
        start();
        QApplication::setActiveWindow(client->window());
    }

    MainWindowView* window() { return client->window(); }
    // Screens are found by instance name below the main menu. The cast gives null when the child
    // is absent or of another type. The journeys use this result and calculator() directly, but
    // test list() for null in the first wait after opening it.
    RegistrationScreen* registration() {
        return qobject_cast<RegistrationScreen*>(menu()->child(QStringLiteral("tourokumc")));
    }
    CalculatorScreen* calculator() {
        return qobject_cast<CalculatorScreen*>(menu()->child(QStringLiteral("keisanmc")));
    }
    ContractListScreen* list() {
        return qobject_cast<ContractListScreen*>(menu()->child(QStringLiteral("ichiranmc")));
    }
    // This screen is a child of the list, not of the menu, so there is none while list() is null.
    // The wait after opening a confirmation therefore tests the pointer before it asks for the
    // state.
    ContractConfirmationScreen* confirmation() {
        return list() ? qobject_cast<ContractConfirmationScreen*>(list()->child(QStringLiteral("kakuninmc")))
                      : nullptr;
    }

    // Shorthand for the line edits; type() hands the result to click() and sends no key unless
    // that click succeeded.
    QLineEdit* edit(const QString& screen, const QString& name) { return control<QLineEdit>(screen, name); }

    // Clicks into a field and types, one key per character.
    bool type(const QString& screen, const QString& name, const QString& text) {
        // Appends to what the field holds, it does not replace it. A mouse click may leave the
        // cursor in the middle of existing text, so End comes before the typing. This is how
        // "2-3-4 ..." lands behind the town that the postal code filled in. An empty text still
        // clicks the field and returns true.
        QLineEdit* e = edit(screen, name);
        if (!click(e)) return false;
        QTest::keyClick(e, Qt::Key_End);
        typeText(e, text);
        return true;
    }

    // Steps down a closed list with the keyboard to the item with this text.
    bool choose(const QString& screen, const QString& name, const QString& item) {
        // True means the list ended on the wanted item. A hidden or missing list, an unknown item
        // and a list that jumps back all give false, so a caller that expects a refusal has to
        // check the reason by other means.
        auto* combo = control<QComboBox>(screen, name);
        if (!combo || !combo->isVisible()) return false;
        const int index = combo->findText(item);
        // findText gives -1 for an unknown text, and the test also turns down entry 0, so the
        // first entry of a list cannot be chosen through this method.
        if (index < 1) {
            qWarning("no item %s in %s", qPrintable(item), qPrintable(name));
            return false;
        }
        combo->setFocus(Qt::TabFocusReason);
        // Home makes the start independent of the present selection; from entry 0, index presses
        // of Down reach the item. For index 2 that is Home, Down, Down, and the list passes
        // through entry 1 on the way.
        QTest::keyClick(combo, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(combo, Qt::Key_Down);
        // Compared after the last key because a locked list takes the keys but returns to its old
        // entry. The handed-over registration in the calculator journey is recognised by this
        // false.
        return combo->currentIndex() == index;
    }

    // Waiting goes through the client so that it keeps working meanwhile; the conditions are
    // evaluated repeatedly and may act themselves, as the one in logIn does.
    bool stepUntil(const std::function<bool()>& condition) { return client->stepUntil(condition); }

    // From the start-up to the idle main menu through the connection screen,
    // the login form and the head office's messages.
    bool logIn(const QString& id, const QString& password, const QString& shotPrefix = QString()) {
        // Starts the client itself, so it is called once per Shop and before anything else. Every
        // stage is awaited by its state before its page is touched: setuzoku for the connection
        // page, stop for the login form, go once the login is accepted. The first stage that fails
        // ends the method with false.
        app().begin();
        if (!stepUntil([this] { return app().startup()->state() == StartupScreen::State::setuzoku; })) return false;
        if (!click(window()->connectionPage()->findChild<QPushButton*>(QStringLiteral("setuzokubutton"))))
            return false;
        if (!stepUntil([this] { return app().startup()->state() == StartupScreen::State::stop; })) return false;
        QWidget* login = window()->loginPage();
        auto* tomaru = login->findChild<QLineEdit*>(QStringLiteral("tomarubx"));
        auto* pass = login->findChild<QLineEdit*>(QStringLiteral("passbx"));
        if (!click(tomaru)) return false;
        QTest::keyClicks(tomaru, id);
        if (!click(pass)) return false;
        QTest::keyClicks(pass, password);
        // The picture is taken with both fields filled and before the button is pressed; an empty
        // prefix means no picture.
        if (!shotPrefix.isEmpty()) grabPng(window(), shotPrefix + QStringLiteral("-login"));
        if (!click(login->findChild<QPushButton*>(QStringLiteral("okdabutton")))) return false;
        if (!stepUntil([this] { return app().startup()->state() == StartupScreen::State::go; })) return false;
        // The head office's messages are read and closed with OK.
        const bool atMenu = stepUntil([this] {
            // This condition also acts: on each evaluation it clicks OK on a message panel that is
            // shown, so a second message appearing after the first is closed as well. The view and
            // its button are looked up anew and the button must be visible, because a panel can
            // report itself shown before there is something to click.
            for (ServerMessagePanel* p : {menu()->submesmc(), menu()->magomesmc()})
                if (p->isShown())
                    if (auto* v = window()->findChild<ServerMessageView*>(p->instanceName()))
                        if (auto* ok = v->findChild<QPushButton*>(QStringLiteral("okdabutton"));
                            ok && ok->isVisible())
                            QTest::mouseClick(ok, Qt::LeftButton);
            // The menu's stop state alone does not end the wait; magomesmc must be inactive too,
            // or the next click of a journey could meet a message still in progress.
            return menu()->state() == MainMenuScreen::State::stop && !menu()->magomesmc()->isActive();
        });
        return atMenu && screenView(QStringLiteral("mainmc"))->isVisible();
    }

    // The contracts a member has stored, oldest first, by field name.
    QList<Row> contractsOf(const QString& userid) {
        // Reads the head office's own database instead of asking through the client, so it shows
        // what was stored even if a screen displays something else. A failed query gives an empty
        // list, which the size checks of the callers catch.
        QSqlQuery q(server.office().database());
        q.prepare(QStringLiteral("SELECT c.* FROM contracts c JOIN members m ON m.id = c.member_id"
                                 " WHERE m.userid = ? ORDER BY c.id"));
        q.addBindValue(userid);
        QList<Row> rows;
        if (q.exec())
            while (q.next()) {
                // Values are turned into text, numbers included, so they compare directly with
                // literals such as "128000". The row is keyed by column name, which lets
                // differences() name the field that is wrong.
                Row r;
                for (int i = 0; i < q.record().count(); ++i)
                    r.insert(q.record().fieldName(i), q.value(i).toString());
                rows.append(r);
            }
        return rows;
    }
    QString memberField(const QString& userid, const QString& field) {
        QSqlQuery q(server.office().database());
        // A placeholder can stand for a value but not for a column, so the column name is put into
        // the statement as text. Pass fixed names from the test code here; the user ID is bound as
        // a value.
        q.prepare(QStringLiteral("SELECT %1 FROM members WHERE userid = ?").arg(field));
        q.addBindValue(userid);
        // The marker keeps an unknown member or a failed query apart from a field that is stored
        // empty.
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<none>");
    }
    // Counts requests as the head office received them, which shows a command sent twice or not at
    // all even when the screens look right.
    int sent(const char* command) const { return server.countCommand(QLatin1String(command)); }
};

// Every expected field of a stored row, all differences reported at once.
QString differences(const Row& row, const QList<QPair<QString, QString>>& expected) {
    // An empty result means that all expected fields agree. Columns not listed in expected are not
    // looked at. A name that the row lacks reads as an empty string, so an expected "" is also met
    // by a column that does not exist: take care with the spelling there.
    QStringList out;
    for (const auto& [name, value] : expected)
        if (row.value(name) != value)
            out << QStringLiteral("%1: stored \"%2\", expected \"%3\"").arg(name, row.value(name), value);
    return out.join(QStringLiteral("; "));
}

// What the clerk types for one customer and product.
struct Entry {
    // The entries are filled by position, so a change of order here has to be made in the
    // initialisers too. fillIn types addressRest into sumai and price into kinga, and picks
    // product in zyumokucombo, maker in zyumokucombob and day in niticomboa; the others carry the
    // name of their field.
    QString yobia, tname, fkana, yubin, addressRest, denwa, yobib, bikou;
    QString product, maker, keisi, seiba, price, day;
    // Presses of playbutton counted from the state with no period chosen: one gives 5 years, two
    // give 8.
    int periodPresses = 1;
};

} // namespace

// Each slot builds its own Shop and logs in anew, so the journeys do not build on one another. The
// first uses the member sora, who has no contract yet; the other two use lumo, who already has
// some.
class StoreJourneyTest : public QObject {
    Q_OBJECT
private slots:
    void firstContractsOfANewMember();
    void calculatorHandsOverToRegistration();
    void yearlyWriteOutFromTheMenu();

private:
    // Types one contract into the open registration form and computes it.
    static bool fillIn(Shop& s, const Entry& e, bool chooseYearAndMonth);
};

// Expects the registration form open, with an empty address and no period chosen. It returns false
// at the first step that fails and leaves the form as it is then. Nothing is sent: the caller
// checks the computed values and presses jikkoubutton itself. Without chooseYearAndMonth the two
// lists are left untouched, and the start date relies on what the form already holds.
bool StoreJourneyTest::fillIn(Shop& s, const Entry& e, bool chooseYearAndMonth) {
    const QString reg = QStringLiteral("tourokumc");
    // A reference, not a copy, so the wait below sees the address as soon as the screen has it.
    const Fields& f = s.registration()->fields;
    // The postal code comes last in this group because the wait that follows depends on it.
    if (!s.type(reg, "yobia", e.yobia) || !s.type(reg, "tname", e.tname) || !s.type(reg, "fkana", e.fkana) ||
        !s.type(reg, "yubin", e.yubin))
        return false;
    // The postal table fills the town; the clerk adds the rest.
    if (!s.stepUntil([&] { return !f.value("sumai").isEmpty(); })) return false;
    // Must follow the wait. type() appends, so the town has to be in the field first: 東京都渋谷区渋谷 and
    // then 2-3-4 and so on. Typed earlier, the rest would itself end the wait and the order of the
    // two parts would be lost.
    if (!s.type(reg, "sumai", e.addressRest) || !s.type(reg, "denwa", e.denwa) ||
        !s.type(reg, "yobib", e.yobib) || !s.type(reg, "bikou", e.bikou))
        return false;
    if (!s.choose(reg, "zyumokucombo", e.product) || !s.choose(reg, "zyumokucombob", e.maker)) return false;
    // The price is the last field typed here; the list chosen next takes the focus away from it,
    // and on leaving the field 128000 becomes 128,000.
    if (!s.type(reg, "keisi", e.keisi) || !s.type(reg, "seiba", e.seiba) || !s.type(reg, "kinga", e.price))
        return false;
    if (chooseYearAndMonth && (!s.choose(reg, "nencombob", QStringLiteral("2026")) ||
                               !s.choose(reg, "tukicomboa", QStringLiteral("6"))))
        return false;
    // The day is matched as the text of a list entry, so it is written without a leading zero, as
    // "5" in the calculator journey.
    if (!s.choose(reg, "niticomboa", e.day)) return false;
    // The button steps through the periods, so the number of clicks decides the result. It counts
    // from "no period", which is why a form that is used again must have been reset.
    for (int i = 0; i < e.periodPresses; ++i)
        if (!s.click(reg, "playbutton")) return false;
    // The calculation comes last, when product, price, date and period are all in place. The
    // result here says only that the button could be clicked; the callers check honen and hokin.
    return s.click(reg, "keisanbutton");
}

// Follows one member from no contract to two and compares three places: the form before sending,
// the list with its confirmation, and the head office's rows. The second contract is entered in
// the same form after a reset, so values left over from the first would show up in its checks.
void StoreJourneyTest::firstContractsOfANewMember() {
    Shop s;
    QVERIFY(s.logIn(QStringLiteral("sora"), QStringLiteral("sora"), QStringLiteral("journey1")));
    // Login ID and password are the same: the menu says so.
    QCOMPARE(s.app().gaidxmc().tyuitext(), MainMenuScreen::sameIdWarningText());
    QVERIFY(s.closeNoticesWithOk());
    // The counterpart of the last check of this journey, where the same field has become "1"
    // through the first contract.
    QVERIFY(s.app().member("hatucheck") != QLatin1String("1")); // no contract yet
    grabPng(s.window(), QStringLiteral("journey1-menu"));

    // ---- the first contract ----
    QVERIFY(s.click(QStringLiteral("mainmc"), QStringLiteral("tourokubutton")));
    QVERIFY(s.stepUntil([&] { return s.registration()->state() == RegistrationScreen::State::stopmae; }));
    // Kept for the whole journey: leaving the registration hides this view and does not destroy
    // it, so the pointer is still used for the visibility check back at the menu.
    auto* regView = qobject_cast<RegistrationView*>(s.screenView(QStringLiteral("tourokumc")));
    QVERIFY(regView && regView->isVisible());
    const QString reg = QStringLiteral("tourokumc");
    // Nothing has been typed yet; the shop's name and ID come from the member who logged in.
    QCOMPARE(s.shown(reg, "kanri"), QStringLiteral("そら電気"));
    QCOMPARE(s.shown(reg, "sibid"), QStringLiteral("sora"));

    // The & and = in the address and the note are deliberate: both characters separate fields in a
    // form body, so an unescaped one would cut the value short. The head office's rows hold them
    // as the wide ＆ and ＝. The maker is taken from the list by position and its text is remembered
    // for the later comparisons.
    const Entry first{QStringLiteral("W-2026-001"),
                      QStringLiteral("空野みどり"),
                      QStringLiteral("ソラノミドリ"),
                      QStringLiteral("150-0002"),
                      QStringLiteral("2-3-4 さくら&ハイツ=101"),
                      QStringLiteral("03-5555-1234"),
                      QStringLiteral("2F"),
                      QStringLiteral("玄関&階段=狭い"),
                      QStringLiteral("冷蔵庫"),
                      s.control<QComboBox>(reg, "zyumokucombob")->itemText(2),
                      QStringLiteral("NR-F500"),
                      QStringLiteral("SN0001"),
                      QStringLiteral("128000"),
                      QStringLiteral("10"),
                      2};
    // Year and month are not chosen here, yet the stored start date must be 2026/6/10: the form
    // has to supply both from the shop's calendar.
    QVERIFY(fillIn(s, first, false));
    {
        // What the form shows before it is sent.
        QCOMPARE(s.shown(reg, "sumai"), QStringLiteral("東京都渋谷区渋谷2-3-4 さくら&ハイツ=101"));
        QCOMPARE(s.shown(reg, "hinme"), QStringLiteral("冷蔵庫"));
        QCOMPARE(s.shown(reg, "maker"), first.maker);
        QCOMPARE(s.shown(reg, "kinga"), QStringLiteral("128,000")); // leaving the field adds separators
        QCOMPARE(s.control<QPushButton>(reg, "playbutton")->text(), QStringLiteral("8年保証 ▶"));
        QCOMPARE(s.shown(reg, "honen"), QStringLiteral("8"));
        // 8 percent of the price for 8 years: 128000 × 0.08 = 10240. The separators in the shown
        // price must not disturb the calculation.
        QCOMPARE(s.shown(reg, "hokin"), QStringLiteral("10240"));
        // The cover ends on the day before the anniversary: a start on 2026/6/10 and 8 years give
        // 2034/6/9.
        QCOMPARE(s.shown(reg, "hoyuu") + "/" + s.shown(reg, "hoyut") + "/" + s.shown(reg, "hoyun"),
                 QStringLiteral("2034/6/9"));
    }
    QVERIFY(s.closeNoticesWithOk());
    grabPng(s.window(), QStringLiteral("journey1-registration-filled"));

    // The done panel and the notice are checked only once owarimae is reached, since the
    // registration needs the head office's answer first.
    QVERIFY(s.click(reg, "jikkoubutton"));
    QVERIFY(s.stepUntil([&] { return s.registration()->state() == RegistrationScreen::State::owarimae; }));
    QVERIFY(regView->donePanel()->isVisible());
    // Compared as a whole, with the \r between its two parts. The second part, on the reward,
    // belongs to a member's first contract and must be absent for the next one.
    QCOMPARE(s.app().gaidmc().tyuitext(),
             QStringLiteral("契約申込み登録は無事に終了しました\r★同時に報奨金の払戻し処理も行いました。"));
    QCOMPARE(s.shown(reg, "daresore"), QStringLiteral("そら電気"));
    grabPng(s.window(), QStringLiteral("journey1-done"));
    QVERIFY(s.closeNoticesWithOk());

    // ---- "new customer": a second contract for someone of the same household ----
    QVERIFY(s.click(reg, "tudukebutton"));
    // No wait is needed: the reset happens within the click, without a request.
    QCOMPARE(s.registration()->state(), RegistrationScreen::State::stopmae);
    QVERIFY(!regView->donePanel()->isVisible());
    // An address left standing would end the wait in fillIn at once, before the new postal code
    // had been looked up, and the typed rest would be added to the old address.
    for (const char* emptied : {"yobia", "tname", "fkana", "yubin", "sumai", "denwa", "hinme", "maker",
                                "kinga", "honen", "hokin", "sniti"})
        QVERIFY2(s.shown(reg, emptied).isEmpty(), emptied);
    QCOMPARE(s.shown(reg, "kanri"), QStringLiteral("そら電気"));
    // Back to no period, so the press count of the second entry starts from zero again and one
    // press means 5 years.
    QCOMPARE(s.control<QPushButton>(reg, "playbutton")->text(), QStringLiteral("保証期間を選ぶ ▶"));

    // Same postal code, address and telephone as the first, but another person and product. The
    // empty yobib checks that "2F" from the first contract does not reappear; it must be stored
    // empty.
    const Entry second{QStringLiteral("W-2026-002"),
                       QStringLiteral("空野ひかる"),
                       QStringLiteral("ソラノヒカル"),
                       QStringLiteral("150-0002"),
                       QStringLiteral("2-3-4 さくら&ハイツ=101"),
                       QStringLiteral("03-5555-1234"),
                       QString(),
                       QStringLiteral("再訪&設置=午後"),
                       QStringLiteral("洗濯機"),
                       s.control<QComboBox>(reg, "zyumokucombob")->itemText(3),
                       QStringLiteral("BW-D8"),
                       QStringLiteral("SN0002"),
                       QStringLiteral("64800"),
                       QStringLiteral("12"),
                       1};
    // This time year and month are picked by hand as well, which covers the other way to a start
    // date.
    QVERIFY(fillIn(s, second, true));
    QCOMPARE(s.control<QPushButton>(reg, "playbutton")->text(), QStringLiteral("5年保証 ▶"));
    // 5 percent for 5 years: 64800 × 0.05 = 3240.
    QCOMPARE(s.shown(reg, "hokin"), QStringLiteral("3240"));
    QVERIFY(s.closeNoticesWithOk());
    QVERIFY(s.click(reg, "jikkoubutton"));
    QVERIFY(s.stepUntil([&] { return s.registration()->state() == RegistrationScreen::State::owarimae; }));
    // The reward was paid with the first one.
    QCOMPARE(s.app().gaidmc().tyuitext(), QStringLiteral("契約申込み登録は無事に終了しました"));
    QVERIFY(s.closeNoticesWithOk());
    QVERIFY(s.click(reg, "syuryoubutton"));
    QVERIFY(s.stepUntil([&] { return s.menu()->state() == MainMenuScreen::State::stop; }));
    QVERIFY(!regView->isVisible());
    // dame is expected to be 0 whenever a journey is back at the idle menu; the same check follows
    // the return from the list and the opening of the write-out.
    QCOMPARE(s.menu()->dame, 0);

    // ---- the contract list: a name search finds both ----
    const QString list = QStringLiteral("ichiranmc");
    QVERIFY(s.click(QStringLiteral("mainmc"), QStringLiteral("hyouzibutton")));
    // The list screen is tested for null first because it need not exist right after the click. It
    // opens as a search form; its state changes to list when the search has been answered.
    QVERIFY(s.stepUntil([&] { return s.list() && s.list()->state() == ContractListScreen::State::form; }));
    // The family name that both customers share, so one search has to return two rows.
    QVERIFY(s.type(list, "namaex", QStringLiteral("空野")));
    QVERIFY(s.click(list, "namaebutton"));
    QVERIFY(s.stepUntil([&] { return s.list()->state() == ContractListScreen::State::list; }));
    auto* listView = qobject_cast<ContractListView*>(s.screenView(list));
    QVERIFY(listView && listView->isVisible());
    ListRowsView* rows = listView->rows();
    {
        // Newest application first: the second contract (the 12th) heads the list.
        ListRowView* top = rows->row(1);
        // Rows are counted from 1, and the field no shows the position in the list, not a number
        // of the contract: the contract stored last has no 1 here.
        ListRowView* next = rows->row(2);
        QCOMPARE(top->fieldText("no"), QStringLiteral("1"));
        QCOMPARE(top->fieldText("tname"), second.tname);
        QCOMPARE(top->fieldText("yobia"), second.yobia);
        QCOMPARE(top->fieldText("hinme"), second.product);
        QCOMPARE(next->fieldText("no"), QStringLiteral("2"));
        QCOMPARE(next->fieldText("tname"), first.tname);
        QCOMPARE(next->fieldText("yobia"), first.yobia);
        QCOMPARE(next->fieldText("hinme"), first.product);
        QCOMPARE(next->fieldText("hsyoukikan"), QStringLiteral("2034年6月9日"));
        // A third row exists as a widget but must be blank, which shows that the search found two
        // contracts and no more. Its button may be hidden or disabled; either keeps the clerk from
        // opening an empty row.
        QCOMPARE(rows->row(3)->fieldText("tname"), QString());
        QVERIFY(!rows->row(3)->button("kakuninbutton")->isVisible() ||
                !rows->row(3)->button("kakuninbutton")->isEnabled());
    }
    grabPng(s.window(), QStringLiteral("journey1-list"));

    // ---- the first row's confirmation shows what was stored ----
    QVERIFY(s.click(rows->row(1)->button("kakuninbutton")));
    QVERIFY(s.stepUntil([&] {
        return s.confirmation() && s.confirmation()->state() == ContractConfirmationScreen::State::form;
    }));
    const QString conf = QStringLiteral("kakuninmc");
    QVERIFY(s.screenView(conf)->isVisible());
    {
        // Address and note are written out instead of taken from second, because they come back
        // with the wide ＆ and ＝. The price is the bare number, without the separators of the form.
        // The end date follows the same rule as before: 2026/6/12 and 5 years give 2031/6/11.
        const QList<QPair<QString, QString>> expected = {
            {"yobia", second.yobia},
            {"tname", second.tname},
            {"fkana", second.fkana},
            {"yubin", second.yubin},
            {"sumai", "東京都渋谷区渋谷2-3-4 さくら＆ハイツ＝101"},
            {"denwa", second.denwa},
            {"bikou", "再訪＆設置＝午後"},
            {"hinme", second.product},
            {"maker", second.maker},
            {"keisi", second.keisi},
            {"seiba", second.seiba},
            {"kinga", "64800"},
            {"honen", "5"},
            {"hokin", "3240"},
            {"snenw", "2026"},
            {"stuki", "6"},
            {"sniti", "12"},
            {"hoyuu", "2031"},
            {"hoyut", "6"},
            {"hoyun", "11"},
            {"kanri", "そら電気"},
            {"sibid", "sora"}};
        // Differences are collected and reported together, so one run names every wrong field.
        // This compares what the screen shows; differences() does the same for stored rows.
        QStringList wrong;
        for (const auto& [name, value] : expected)
            if (s.shown(conf, name) != value)
                wrong
                    << QStringLiteral("%1 shows \"%2\", stored \"%3\"").arg(name, s.shown(conf, name), value);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join("; ")));
    }
    QVERIFY(s.closeNoticesWithOk());
    grabPng(s.window(), QStringLiteral("journey1-confirmation"));
    QVERIFY(s.click(conf, "cancelbutton"));
    // Cancelling goes back to the search result and not to the search form, and the rows fetched
    // earlier must still show the same contracts.
    QVERIFY(s.stepUntil([&] { return s.list()->state() == ContractListScreen::State::list; }));
    QVERIFY(!s.screenView(conf)->isVisible());
    QCOMPARE(rows->row(1)->fieldText("tname"), second.tname);
    QVERIFY(s.click(list, "topbutton"));
    QVERIFY(s.stepUntil([&] { return s.menu()->state() == MainMenuScreen::State::stop; }));
    QVERIFY(!listView->isVisible());
    QVERIFY(s.screenView(QStringLiteral("mainmc"))->isVisible());
    QCOMPARE(s.menu()->dame, 0);

    // ---- what the head office holds ----
    const QList<Row> stored = s.contractsOf(QStringLiteral("sora"));
    // Has to come before the two at() calls: a failed QCOMPARE leaves the test function, so a
    // shorter list is never indexed.
    QCOMPARE(stored.size(), 2);
    // The shares of the 8-year fee of 10240: yobid and yobie are 2560 each and add up to yobic,
    // 5120, which is half the fee. yobi6 is 640, a sixteenth. yobi9 holds a tenth of 10240 and of
    // 2560. tnenw, ttuki and tniti are the day of the application from the shop's calendar, the
    // 20th, while the cover starts on the 10th.
    const QString d1 = differences(stored.at(0), {{"sibid", "sora"},
                                                  {"kanri", "そら電気"},
                                                  {"yobia", first.yobia},
                                                  {"tname", first.tname},
                                                  {"fkana", first.fkana},
                                                  {"yubin", first.yubin},
                                                  {"sumai", "東京都渋谷区渋谷2-3-4 さくら＆ハイツ＝101"},
                                                  {"denwa", first.denwa},
                                                  {"yobib", "2F"},
                                                  {"bikou", "玄関＆階段＝狭い"},
                                                  {"hinme", "冷蔵庫"},
                                                  {"maker", first.maker},
                                                  {"keisi", first.keisi},
                                                  {"seiba", first.seiba},
                                                  {"kinga", "128000"},
                                                  {"honen", "8"},
                                                  {"hokin", "10240"},
                                                  {"yobid", "2560"},
                                                  {"yobie", "2560"},
                                                  {"yobi6", "640"},
                                                  {"yobic", "5120"},
                                                  {"yobi9", "1024,256"},
                                                  {"snenw", "2026"},
                                                  {"stuki", "6"},
                                                  {"sniti", "10"},
                                                  {"hnitn", "2026"},
                                                  {"hnitt", "6"},
                                                  {"hniti", "10"},
                                                  {"hoyuu", "2034"},
                                                  {"hoyut", "6"},
                                                  {"hoyun", "9"},
                                                  {"tnenw", "2026"},
                                                  {"ttuki", "6"},
                                                  {"tniti", "20"}});
    QVERIFY2(d1.isEmpty(), qPrintable(d1));
    // The 5-year fee is divided differently: of 3240, yobid is a fifth (648) and yobie three
    // tenths (972), together again half, 1620. The 97 in yobi9 is a tenth of 972 with the fraction
    // dropped, so this entry also covers the rounding.
    const QString d2 = differences(stored.at(1), {{"sibid", "sora"},
                                                  {"yobia", second.yobia},
                                                  {"tname", second.tname},
                                                  {"fkana", second.fkana},
                                                  {"sumai", "東京都渋谷区渋谷2-3-4 さくら＆ハイツ＝101"},
                                                  {"yobib", ""},
                                                  {"bikou", "再訪＆設置＝午後"},
                                                  {"hinme", "洗濯機"},
                                                  {"maker", second.maker},
                                                  {"kinga", "64800"},
                                                  {"honen", "5"},
                                                  {"hokin", "3240"},
                                                  {"yobid", "648"},
                                                  {"yobie", "972"},
                                                  {"yobi6", "324"},
                                                  {"yobic", "1620"},
                                                  {"yobi9", "324,97"},
                                                  {"snenw", "2026"},
                                                  {"stuki", "6"},
                                                  {"sniti", "12"},
                                                  {"hoyuu", "2031"},
                                                  {"hoyut", "6"},
                                                  {"hoyun", "11"}});
    QVERIFY2(d2.isEmpty(), qPrintable(d2));
    // The head office takes "128,000" too; the client sends the bare number.
    QStringList sentPrices;
    // Looks at the requests themselves, since the stored price could not tell a bare number from
    // one with separators. The list is in order of arrival, so it also shows that each contract
    // was sent once and in turn.
    for (const ReceivedRequest& r : s.server.office().received())
        if (r.command == QLatin1String("keiyakutouroku"))
            for (const auto& [name, value] : r.fields)
                if (name == QLatin1String("kinga")) sentPrices << value;
    QCOMPARE(sentPrices, (QStringList{"128000", "64800"}));
    QCOMPARE(s.sent("keiyakutouroku"), 2);
    // One for two contracts: this command goes with the member's first contract and must not be
    // repeated for the second.
    QCOMPARE(s.sent("hatukeiyaku"), 1);
    // The head office's record and the client's copy of the member must agree that the first
    // contract has been made.
    QCOMPARE(s.memberField(QStringLiteral("sora"), QStringLiteral("uyobil")), QStringLiteral("1"));
    QCOMPARE(s.app().member("hatucheck"), QStringLiteral("1"));
}

// Follows a quote from the calculator into the registration, where product, price and period are
// locked until the contract is stored. It checks that the lock refuses changes without altering
// anything, that it ends with the registration, and that the next contract can be chosen freely.
void StoreJourneyTest::calculatorHandsOverToRegistration() {
    Shop s;
    QVERIFY(s.logIn(QStringLiteral("lumo"), QStringLiteral("lumo")));
    QVERIFY(s.closeNoticesWithOk());
    // This member has contracts from the start, so the later checks count from here and not from
    // zero.
    const int before = int(s.contractsOf(QStringLiteral("lumo")).size());

    // ---- a quote for an air conditioner ----
    const QString calc = QStringLiteral("keisanmc");
    QVERIFY(s.click(QStringLiteral("mainmc"), QStringLiteral("keisanbutton")));
    QVERIFY(s.stepUntil([&] { return s.calculator()->state() == CalculatorScreen::State::form; }));
    QVERIFY(s.screenView(calc)->isVisible());
    QVERIFY(s.choose(calc, "zyumokucombo", QStringLiteral("エアコン")));
    QVERIFY(s.type(calc, "kinga", QStringLiteral("98000")));
    QVERIFY(s.click(calc, "playbutton"));
    QVERIFY(s.click(calc, "playbutton"));
    QCOMPARE(s.control<QPushButton>(calc, "playbutton")->text(), QStringLiteral("8年保証 ▶"));
    QVERIFY(s.click(calc, "keisanbutton"));
    QCOMPARE(s.shown(calc, "hinme"), QStringLiteral("エアコン"));
    QCOMPARE(s.shown(calc, "honen"), QStringLiteral("8"));
    // The same 8 percent as in the registration: 98000 × 0.08 = 7840. The two screens have to
    // agree, because this fee is handed over and not calculated again by the clerk.
    QCOMPARE(s.shown(calc, "hokin"), QStringLiteral("7840"));
    QVERIFY(s.closeNoticesWithOk());
    grabPng(s.window(), QStringLiteral("journey2-calculator"));

    // ---- handed over: price, fee, period and product arrive, the choice is locked ----
    QVERIFY(s.click(calc, "tourokubutton"));
    QVERIFY(s.stepUntil([&] { return s.registration()->state() == RegistrationScreen::State::stopmae; }));
    QVERIFY(!s.screenView(calc)->isVisible());
    const QString reg = QStringLiteral("tourokumc");
    auto* regView = qobject_cast<RegistrationView*>(s.screenView(reg));
    QVERIFY(regView->isVisible());
    QCOMPARE(s.shown(reg, "hinme"), QStringLiteral("エアコン"));
    // Shown without separators, unlike a typed price: they are added when the clerk leaves the
    // field, and nobody has been in it.
    QCOMPARE(s.shown(reg, "kinga"), QStringLiteral("98000"));
    QCOMPARE(s.shown(reg, "honen"), QStringLiteral("8"));
    QCOMPARE(s.shown(reg, "hokin"), QStringLiteral("7840"));
    // A quarter of the fee, 7840 / 4, the same share that the first journey finds for 8 years
    // (2560 of 10240). It shows that the parts of the fee arrive along with the total.
    QCOMPARE(s.shown(reg, "yobid"), QStringLiteral("1960"));
    QVERIFY(s.registration()->fee().locked());
    grabPng(s.window(), QStringLiteral("journey2-handed-over"));
    // The switch names the period that came over and is now in force.
    QCOMPARE(s.control<QPushButton>(reg, "playbutton")->text(), QStringLiteral("8年保証 ▶"));

    auto* products = s.control<QComboBox>(reg, "zyumokucombo");
    // Remembered before the attempt, because the entry shown has to be the same afterwards,
    // whichever it is.
    const int listedBefore = products->currentIndex();
    // The locked list refuses the move and snaps back to the product in force.
    QVERIFY(!s.choose(reg, "zyumokucombo", QStringLiteral("冷蔵庫")));
    // choose() also gives false for a hidden list or an unknown item; this notice proves that it
    // was the lock that refused.
    QCOMPARE(s.app().gaidmc().tyuitext(),
             QStringLiteral("計算機からの代入によりセレクトがロックされています。"));
    QCOMPARE(s.registration()->fields.value("hinme"), QStringLiteral("エアコン"));
    QCOMPARE(s.registration()->fields.value("honen"), QStringLiteral("8"));
    grabPng(s.window(), QStringLiteral("journey2-locked"));
    // A locked list keeps showing what it showed: not a product that was refused.
    QCOMPARE(products->currentIndex(), listedBefore);
    QVERIFY(s.closeNoticesWithOk());
    // The click itself succeeds although the button is locked, so the refusal can be seen only in
    // the notice and in the unchanged period and fee.
    QVERIFY(s.click(reg, "playbutton"));
    QCOMPARE(s.app().gaidmc().tyuitext(),
             QStringLiteral("計算機からの代入により切り替ボタンがロックされています。"));
    QCOMPARE(s.registration()->fields.value("honen"), QStringLiteral("8"));
    QCOMPARE(s.registration()->fields.value("hokin"), QStringLiteral("7840"));
    QVERIFY(s.closeNoticesWithOk());

    // ---- the customer, then register ----
    QVERIFY(s.type(reg, "yobia", QStringLiteral("K-7001")));
    // The steps are written out here because fillIn would also choose a product, type a price and
    // press playbutton, all of which the handed-over quote already settles.
    QVERIFY(s.type(reg, "tname", QStringLiteral("北川健太")));
    QVERIFY(s.type(reg, "fkana", QStringLiteral("キタガワケンタ")));
    QVERIFY(s.type(reg, "yubin", QStringLiteral("100-0001")));
    // As in fillIn, the town must be there before the rest of the address is appended; the stored
    // result is 東京都千代田区千代田1-1.
    QVERIFY(s.stepUntil([&] { return !s.registration()->fields.value("sumai").isEmpty(); }));
    QVERIFY(s.type(reg, "sumai", QStringLiteral("1-1")));
    QVERIFY(s.type(reg, "denwa", QStringLiteral("03-3333-4444")));
    // Entry 1 is the first that choose() accepts.
    const QString maker = s.control<QComboBox>(reg, "zyumokucombob")->itemText(1);
    QVERIFY(s.choose(reg, "zyumokucombob", maker));
    QVERIFY(s.type(reg, "keisi", QStringLiteral("AC-28")));
    QVERIFY(s.choose(reg, "niticomboa", QStringLiteral("5")));
    // Choosing the day is enough to set the end date; keisanbutton is not pressed on this form. A
    // start on 2026/6/5 and the 8 years handed over give 2034/6/4.
    QCOMPARE(s.shown(reg, "hoyuu") + "/" + s.shown(reg, "hoyut") + "/" + s.shown(reg, "hoyun"),
             QStringLiteral("2034/6/4"));
    QVERIFY(s.click(reg, "jikkoubutton"));
    QVERIFY(s.stepUntil([&] { return s.registration()->state() == RegistrationScreen::State::owarimae; }));
    QVERIFY(regView->donePanel()->isVisible());
    QCOMPARE(s.app().gaidmc().tyuitext(), QStringLiteral("契約申込み登録は無事に終了しました"));
    QVERIFY(s.closeNoticesWithOk());
    // The registration itself releases the lock; the free choice of the next contract depends on
    // it.
    QVERIFY(!s.registration()->fee().locked());
    grabPng(s.window(), QStringLiteral("journey2-done"));

    const QList<Row> stored = s.contractsOf(QStringLiteral("lumo"));
    // Exactly one more than before. The rows are ordered by ID, so the new contract is the last
    // one, and this check also makes sure that there is a last one.
    QCOMPARE(int(stored.size()), before + 1);
    const QString d = differences(stored.last(), {{"tname", "北川健太"},
                                                  {"hinme", "エアコン"},
                                                  {"kinga", "98000"},
                                                  {"honen", "8"},
                                                  {"hokin", "7840"},
                                                  {"yobid", "1960"},
                                                  {"maker", maker},
                                                  {"sumai", "東京都千代田区千代田1-1"},
                                                  {"hoyuu", "2034"},
                                                  {"hoyut", "6"},
                                                  {"hoyun", "4"}});
    QVERIFY2(d.isEmpty(), qPrintable(d));

    // ---- the next contract of the same customer chooses freely again ----
    QVERIFY(s.click(reg, "tudukebutton2"));
    QCOMPARE(s.registration()->state(), RegistrationScreen::State::stopmae);
    // Unlike tudukebutton, which empties the form in the first journey, this button keeps the
    // customer.
    QCOMPARE(s.shown(reg, "tname"), QStringLiteral("北川健太"));
    QVERIFY(s.choose(reg, "zyumokucombo", QStringLiteral("冷蔵庫")));
    QCOMPARE(s.shown(reg, "hinme"), QStringLiteral("冷蔵庫"));
    QVERIFY(s.click(reg, "playbutton"));
    // One press gives 5 years, so the period of 8 handed over for the last contract has been
    // cleared and the button starts from the beginning.
    QCOMPARE(s.shown(reg, "honen"), QStringLiteral("5"));
    QCOMPARE(s.control<QPushButton>(reg, "playbutton")->text(), QStringLiteral("5年保証 ▶"));
    // Both lock notices contain this word, so the check covers the list and the button together.
    QVERIFY(!s.app().gaidmc().tyuitext().contains(QStringLiteral("ロック")));
    QVERIFY(s.closeNoticesWithOk());
    QVERIFY(s.click(reg, "cancelbutton"));
    QVERIFY(s.stepUntil([&] { return s.menu()->state() == MainMenuScreen::State::stop; }));
    // Cancelling must store nothing: the product and period just chosen leave no row behind.
    QCOMPARE(int(s.contractsOf(QStringLiteral("lumo")).size()), before + 1);
}

// Checks the write-out in two halves: first the address that the client hands to the browser, part
// by part, then the page that the head office returns for it, compared with the contracts in its
// database.
void StoreJourneyTest::yearlyWriteOutFromTheMenu() {
    Shop s;
    QVERIFY(s.logIn(QStringLiteral("lumo"), QStringLiteral("lumo")));
    QVERIFY(s.closeNoticesWithOk());

    // ---- the year selector, then the contracts' write-out ----
    const QString menu = QStringLiteral("mainmc");
    QVERIFY(s.choose(menu, "nencombob", QStringLiteral("2024")));
    QCOMPARE(s.control<QLabel>(menu, "nendo")->text(), QStringLiteral("2024"));
    grabPng(s.window(), QStringLiteral("journey3-menu-year"));
    // Taken right before the click, so the requests of the login do not count.
    const int posted = int(s.server.office().received().size());
    QVERIFY(s.click(menu, "idbetukeibutton"));
    QCOMPARE(int(s.client->browser().opened.size()), 1);
    QCOMPARE(int(s.server.office().received().size()), posted); // a page to open, not a request
    QCOMPARE(s.menu()->dame, 0);

    const QUrl url = s.client->browser().opened.first();
    QCOMPARE(url.toString(QUrl::RemoveQuery),
             s.server.address() + QStringLiteral("kaden/velmaron/kakidashi8.cgi"));
    QList<QPair<QString, QString>> query;
    // The pairs are kept in a list because their order is part of the check. They are fully
    // decoded, so the shop's name compares as plain Japanese text.
    for (const auto& item : QUrlQuery(url).queryItems(QUrl::FullyDecoded))
        query << item;
    // Signed for the member: a time stamp and the signature end the address,
    // and nothing of the session itself travels with it.
    QCOMPARE(query.size(), 8);
    QCOMPARE(query.at(6).first, QStringLiteral("syomeitoki"));
    QCOMPARE(query.at(7).first, QStringLiteral("syomei"));
    // Measured against the real clock and not the shop's calendar of June 2026; two minutes leave
    // room for a slow run. Text that is no number reads as 0 and fails.
    QVERIFY(qAbs(query.at(6).second.toLongLong() - QDateTime::currentSecsSinceEpoch()) < 120);
    // The cookie jar belongs to the HTTP transport, not to the general interface, hence the cast
    // and the null check after it.
    const auto* transport = dynamic_cast<HttpTransport*>(s.app().transport());
    QVERIFY(transport);
    QStringList cookieNames;
    for (const QNetworkCookie& cookie : transport->cookieJar()->cookiesForUrl(url)) {
        cookieNames << QString::fromLatin1(cookie.name());
        // An empty value has to be ruled out first, since every string contains the empty string
        // and the next check would then fail for the wrong reason.
        QVERIFY(!cookie.value().isEmpty());
        QVERIFY2(!url.toString().contains(QString::fromLatin1(cookie.value())), cookie.name().constData());
    }
    // Without this, a jar with no cookies for the address would pass the loop without having
    // checked anything.
    QVERIFY2(cookieNames.contains(QStringLiteral("kadensession")), qPrintable(cookieNames.join(", ")));
    // Time stamp and signature differ from run to run. They were checked above and are taken off
    // so that the remaining six can be compared exactly.
    query.removeLast();
    query.removeLast();
    const QList<QPair<QString, QString>> expected = {{"command", "kaiinkeiyakuen"},
                                                     {"nenwa", "2024"},
                                                     {"idwa", "lumo"},
                                                     {"imanen", "2020"},
                                                     {"ango", s.app().setuyomu(QStringLiteral("ango"))},
                                                     {"namaewa", "ルモ電器 本店"}};
    QCOMPARE(query, expected);

    // ---- the browser's fetch: the year's contracts, and no other ----
    QNetworkAccessManager nam;
    // nam is new and has a cookie jar of its own, as a browser outside the client would: the page
    // has to open through the signed address alone, without the client's session.
    QNetworkRequest pageRequest(url);
    // Over HTTPS the browser trusts the test server's authority too.
    if (url.scheme() == QLatin1String("https")) {
        // The test authority is added to the default configuration, so the usual authorities stay
        // in place.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromPath(test::testCertificateFile()));
        pageRequest.setSslConfiguration(tls);
    }
    QNetworkReply* reply = nam.get(pageRequest);
    // The reply arrives through this thread's event loop, so the wait has to keep events running;
    // a blocking wait would never see it finish.
    QVERIFY(s.stepUntil([reply] { return reply->isFinished(); }));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QVERIFY(
        reply->header(QNetworkRequest::ContentTypeHeader).toString().startsWith(QLatin1String("text/html")));
    const QString page = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    QVERIFY(page.contains(QStringLiteral("契約一覧（2024年）")));
    QVERIFY(page.contains(QStringLiteral("ルモ電器 本店 様")));

    QSqlQuery q(s.server.office().database());
    // The years on either side are read too: their contracts must not be on the page, which would
    // reveal a write-out that ignores the chosen year.
    q.prepare(
        QStringLiteral("SELECT c.yobia, c.tname, c.y FROM contracts c JOIN members m ON m.id = c.member_id"
                       " WHERE m.userid = 'lumo' AND c.y IN (2023, 2024, 2025)"));
    QVERIFY(q.exec());
    int ofTheYear = 0;
    QStringList missing, intruders;
    while (q.next()) {
        const QString yobia = q.value(0).toString();
        // The number is searched for with its cell tags, so that one such as K-70 is not found
        // inside K-7001.
        const QString cell = QStringLiteral("<td>") + yobia + QStringLiteral("</td>");
        if (q.value(2).toInt() == 2024) {
            ++ofTheYear;
            // The page carries names escaped for HTML, so the stored name is escaped the same way
            // before the search.
            if (!page.contains(cell) || !page.contains(q.value(1).toString().toHtmlEscaped()))
                missing << yobia;
        } else if (page.contains(cell)) {
            intruders << yobia;
        }
    }
    // With no contract in 2024 the loop would have nothing to miss, and the checks below would
    // prove nothing.
    QVERIFY(ofTheYear > 0);
    QVERIFY2(missing.isEmpty(), qPrintable(missing.join(", ")));
    QVERIFY2(intruders.isEmpty(), qPrintable(intruders.join(", ")));
    // The page's own total must match the rows counted in the database.
    QVERIFY(page.contains(QStringLiteral("<td>%1件</td>").arg(ofTheYear)));
}

// Supplies main() with the application object and runs the private slots in the order of their
// declaration. The .moc file is included below because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_MAIN(StoreJourneyTest)
#include "StoreJourneyTest.moc"

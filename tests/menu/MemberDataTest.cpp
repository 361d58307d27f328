// The member data screen with its real widgets against the stand-in head
// office: what the form shows after the read, what the update stores, and
// what a refused update leaves on the form.
#include "MenuFixture.h"
#include "app/StartupScreen.h"
#include "Records.h"

#include "app/NoticeBox.h"
#include "menu/MemberDataScreen.h"
#include "menu/MemberDataView.h"
#include "menu/MemberRules.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>

using namespace kaden;
using namespace kaden::test;
using MS = MemberDataScreen::State;

namespace {

// lumo's record as stored, by record key (userno 1001 stays when the login ID changes).
QHash<QString, QString> storedMember(TestServer& s, const QString& userno = QStringLiteral("1001")) {
    QStringList cols = records::memberFields();
    cols.removeAll(QStringLiteral("uspass")); // kept as a salted key, not as a column
    QSqlQuery q = s.office().store().exec(
        QStringLiteral("SELECT %1 FROM members WHERE userno = ?").arg(cols.join(", ")), {userno});
    QHash<QString, QString> row;
    if (!q.next()) return row;
    for (int i = 0; i < cols.size(); ++i)
        row.insert(cols.at(i), q.value(i).toString());
    return row;
}

struct MemberSession : Session {
    MemberSession() {
        clearMessages(server);
        start();
    }
    MemberDataScreen* screen() {
        return qobject_cast<MemberDataScreen*>(menu()->child(QStringLiteral("kobetumc")));
    }
    MemberDataView* view() { return client->window()->findChild<MemberDataView*>(); }
    template <typename W = QWidget>
    W* widget(const QString& name) {
        return view()->findChild<W*>(name);
    }
    QLineEdit* edit(const QString& name) { return widget<QLineEdit>(name); }
    // Login and open the form from the menu's tile, as a user does.
    bool open(const QString& id = QStringLiteral("lumo"), const QString& password = QStringLiteral("lumo")) {
        if (!loginToIdleMenu(id, password)) return false;
        // lumo's password is its login ID: the menu's warning goes first.
        if (client->app().gaidxmc().isVisible()) client->app().gaidxmc().pressOk();
        if (!client->stepUntil([&] { return !client->app().gaidxmc().isVisible(); })) return false;
        clickButton(client->window(), QStringLiteral("passhen"));
        return client->stepUntil([&] { return screen() && screen()->state() == MS::stop && view(); });
    }
    // Replaces a field's text by typing, as a user does.
    void retype(const QString& name, const QString& text) {
        QLineEdit* e = edit(name);
        e->setFocus(Qt::TabFocusReason);
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Backspace);
        typeText(e, text);
    }
    void press(const QString& name) { clickButton(view(), name); }
    QString notice() { return client->app().gaidmc().tyuitext(); }
    // The update sent and answered: the screen is back on its form or gone.
    bool updateAnswered() {
        return client->stepUntil([&] { return screen()->state() != MS::loop2; });
    }
};

} // namespace

class MemberDataTest : public QObject {
    Q_OBJECT
private slots:
    // Every field of the record on the form, the new password empty, the
    // branch selector, the member's name and the bank class.
    void formShowsTheRecord() {
        MemberSession s;
        QVERIFY(s.open());
        QVERIFY(s.view()->isVisible());
        QCOMPARE(s.menu()->dame, 1);
        const QHash<QString, QString> stored = storedMember(s.server);
        for (const member::RecordField& f : member::recordFields()) {
            if (f.screenField.isEmpty()) continue;
            QLineEdit* e = s.edit(f.screenField);
            QVERIFY2(e, qPrintable(f.screenField));
            QCOMPARE(e->text(), stored.value(f.key));
            QVERIFY2(e->isVisible(), qPrintable(f.screenField));
        }
        QCOMPARE(s.edit("ginmei")->text(), QStringLiteral("ひかり銀行本店営業部"));
        QCOMPARE(s.edit("uspassx")->text(), QString());
        QCOMPARE(s.edit("uspassx")->echoMode(), QLineEdit::Password);
        QCOMPARE(s.widget<QLabel>("namehyouzi")->text(), QStringLiteral("ルモ電器 本店"));
        QCOMPARE(s.widget<QLabel>("ginmeiwa")->text(), QStringLiteral("振込先と同一銀行同一支店"));

        auto* branches = s.widget<QComboBox>("shibumeicombo");
        QCOMPARE(branches->itemText(0), QStringLiteral("支部名"));
        QSqlQuery q = s.server.office().store().exec(QStringLiteral("SELECT name FROM branches ORDER BY id"));
        QStringList names;
        while (q.next()) names << q.value(0).toString();
        QVERIFY(names.size() >= 2);
        QCOMPARE(branches->count(), names.size() + 1);
        QCOMPARE(branches->itemText(names.size()), names.last());
        QCOMPARE(branches->maxVisibleItems(), 10);

        const auto reads = s.received("shibukobetu");
        QCOMPARE(reads.last().fields.value(3), (QPair<QString, QString>{"sdata", "1001"}));
    }

    // What may be typed where, and which fields keep the input method off.
    void fieldRules_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        QTest::newRow("password: lower-case letters and digits") << "uspassx" << "abc123" << "abc123";
        QTest::newRow("password: no capitals, marks or kana") << "uspassx" << "aB-c#1あ" << "ac1";
        // A full-width digit is taken as its digit; anything else that is no digit is not taken.
        QTest::newRow("account number: digits only") << "ginbangou" << "12a-3４5" << "12345";
        QTest::newRow("phone: as typed, converted on update") << "udenwax" << "０３-1" << "０３-1";
    }
    void fieldRules() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        MemberSession s;
        QVERIFY(s.open());
        s.retype(field, typed);
        QCOMPARE(s.edit(field)->text(), kept);
        QCOMPARE(s.screen()->fields.value(field), kept);
    }
    void inputMethodOffOnTheListedFields() {
        MemberSession s;
        QVERIFY(s.open());
        const QStringList off{"uspassx", "uyubinx", "udenwax", "keitaidenwa", "ufaxnox", "uemailx", "ginbangou"};
        for (const FieldSpec& f : MemberDataScreen::formTable()) {
            if (f.kind != FieldKind::text && f.kind != FieldKind::password) continue;
            QWidget* w = s.widget(f.name);
            QCOMPARE(!w->testAttribute(Qt::WA_InputMethodEnabled), off.contains(f.name));
        }
    }

    // Address, phones, fax, mail, branch and bank changed on the form: the
    // record holds what was typed, converted as the update converts it.
    void updateStoresWhatWasTypedAndConverted() {
        MemberSession s;
        QVERIFY(s.open());
        s.retype("usumaix", QStringLiteral("東京都港区芝5-3 A&B=ビル"));
        s.retype("udenwax", QStringLiteral("０３ー９８７６－５４３２"));
        s.retype("ufaxnox", QStringLiteral("０３－９８７６－５４３３"));
        s.retype("keitaidenwa", QStringLiteral("080-1111-2222"));
        s.retype("uemailx", QStringLiteral("tenpo=@lumo.example"));
        s.retype("uyobiax", QStringLiteral("土日=休み&祝日"));
        s.retype("ginmei", QStringLiteral("ひかり銀行芝支店"));
        s.retype("ginmeigi", QStringLiteral("ルモデンキ"));
        s.retype("ginbangou", QStringLiteral("7654321"));
        s.edit("ginsyurui")->setFocus(Qt::TabFocusReason); // leaving the bank name reclassifies it
        QCOMPARE(s.widget<QLabel>("ginmeiwa")->text(), QStringLiteral("振込先と同一銀行別支店"));
        auto* branches = s.widget<QComboBox>("shibumeicombo");
        const int last = branches->count() - 1;
        branches->activated(last); // a choice as the user makes it
        QCOMPARE(s.edit("uyobi4")->text(), branches->itemText(last));

        s.press("tourokubutton");
        QVERIFY(s.updateAnswered());
        QCOMPARE(s.notice(), member::kUpdatedNotice);
        QVERIFY(s.menuIn(MainMenuScreen::State::stop));
        QCOMPARE(s.menu()->dame, 0);
        QVERIFY(!s.view()->isVisible());

        const QHash<QString, QString> m = storedMember(s.server);
        QCOMPARE(m["usumai"], QStringLiteral("東京都港区芝5-3 A＆B＝ビル"));
        QCOMPARE(m["udenwa"], QStringLiteral("0398765432"));
        QCOMPARE(m["ufaxno"], QStringLiteral("03-9876-5433"));
        QCOMPARE(m["uyobig"], QStringLiteral("080-1111-2222"));
        QCOMPARE(m["uemail"], QStringLiteral("tenpo@lumo.example"));
        QCOMPARE(m["uyobia"], QStringLiteral("土日＝休み＆祝日"));
        QCOMPARE(m["uyobib"], QStringLiteral("ひかり銀行芝支店"));
        QCOMPARE(m["uyobic"], QStringLiteral("ルモデンキ"));
        QCOMPARE(m["uyobie"], QStringLiteral("7654321"));
        QCOMPARE(m["uyobi5"], QStringLiteral("1"));
        QCOMPARE(m["uyobi4"], branches->itemText(last));
        // untouched fields as they were
        QCOMPARE(m["usname"], QStringLiteral("ルモ電器 本店"));
        QCOMPARE(m["uyubin"], QStringLiteral("100-0001"));

        // One update, every field in its order; the menu read the record again.
        const auto updates = s.received("shibhenkou");
        QCOMPARE(updates.size(), 1);
        QStringList names;
        for (const auto& [n, v] : updates.first().fields) names << n;
        QStringList expected{"dameda", "command"};
        for (const member::UpdateField& f : member::updateFields()) expected << f.name;
        expected << "uketukeid" << "end";
        QCOMPARE(names, expected);
        QCOMPARE(s.received("shibukobetu").size(), 3); // menu, screen, menu again
        QCOMPARE(s.client->app().member("kaidenwa"), QStringLiteral("0398765432"));
    }

    // A new password works at the next login, the old one no longer; an
    // update with the password field empty keeps the password.
    void newPasswordAtTheNextLogin() {
        MemberSession s;
        QVERIFY(s.open());
        s.retype("uspassx", QStringLiteral("haru2026"));
        s.press("tourokubutton");
        QVERIFY(s.updateAnswered());
        QCOMPARE(s.notice(), member::kUpdatedNotice);
        QVERIFY(s.menuIn(MainMenuScreen::State::stop));
        QCOMPARE(s.client->app().passwa, QStringLiteral("haru2026"));

        // Another update without a password keeps it.
        clickButton(s.client->window(), QStringLiteral("passhen"));
        QVERIFY(s.client->stepUntil([&] { return s.screen()->state() == MS::stop; }));
        QCOMPARE(s.edit("uspassx")->text(), QString());
        s.press("tourokubutton");
        QVERIFY(s.updateAnswered());
        QVERIFY(s.menuIn(MainMenuScreen::State::stop));
        s.client.reset(); // logged out: the application ends

        {
            Client old(s.home, s.server.address());
            QVERIFY(old.toLoginForm());
            old.app().startup()->fields.set(QStringLiteral("tomarubx"), QStringLiteral("lumo"));
            old.app().startup()->fields.set(QStringLiteral("passbx"), QStringLiteral("lumo"));
            old.app().startup()->onLoginRequested();
            QVERIFY(old.stepUntil([&] { return s.received("subpcheck").size() == 2 &&
                                               old.app().startup()->state() == StartupScreen::State::stop; }));
        }
        Client fresh(s.home, s.server.address());
        QVERIFY(loginToIdleMenu(fresh, QStringLiteral("lumo"), QStringLiteral("haru2026")));
    }

    // A refused update (the login ID of another member) is not reported as
    // stored: the reason is shown and every entry stays as it was typed.
    void refusedUpdateKeepsEveryEntry() {
        MemberSession s;
        QVERIFY(s.open());
        s.retype("useridx", QStringLiteral("sora"));
        s.retype("uspassx", QStringLiteral("neko22"));
        s.retype("usumaix", QStringLiteral("東京都港区芝5-3"));
        s.retype("udenwax", QStringLiteral("03-9876-5432"));
        s.retype("ginmei", QStringLiteral("みなと銀行芝支店"));
        const QHash<QString, QString> before = storedMember(s.server);
        s.press("tourokubutton");
        QVERIFY(s.updateAnswered());

        QCOMPARE(s.screen()->state(), MS::stop);
        QVERIFY(s.view()->isVisible());
        QVERIFY(s.notice() != member::kUpdatedNotice);
        QCOMPARE(s.notice(), MemberDataScreen::notStoredText() + QStringLiteral("\rこのログインIDは使われています"));
        QCOMPARE(s.client->app().gaidmc().color(), 0xCC0000u);
        QCOMPARE(s.edit("useridx")->text(), QStringLiteral("sora"));
        QCOMPARE(s.edit("uspassx")->text(), QStringLiteral("neko22"));
        QCOMPARE(s.edit("usumaix")->text(), QStringLiteral("東京都港区芝5-3"));
        QCOMPARE(s.edit("udenwax")->text(), QStringLiteral("0398765432")); // as the update converted it
        QCOMPARE(s.edit("ginmei")->text(), QStringLiteral("みなと銀行芝支店"));
        QCOMPARE(s.widget<QLabel>("ginmeiwa")->text(), QStringLiteral("振込先と別銀行"));
        QCOMPARE(storedMember(s.server), before);
        QCOMPARE(s.menu()->dame, 1);
        QCOMPARE(s.client->app().passwa, QStringLiteral("lumo"));

        // Corrected, it is stored.
        s.retype("useridx", QStringLiteral("lumo"));
        s.press("tourokubutton");
        QVERIFY(s.updateAnswered());
        QCOMPARE(s.notice(), member::kUpdatedNotice);
        QCOMPARE(storedMember(s.server)["usumai"], QStringLiteral("東京都港区芝5-3"));
    }

    // From the press until the head office answers, the form takes no edits
    // and shows so, and 終了 (or Esc) does not leave: the outcome is told.
    void updateOnItsWayTakesNoEdits_data() {
        QTest::addColumn<bool>("leave");
        QTest::newRow("answered") << false;
        QTest::newRow("終了 and Esc pressed while out") << true;
    }
    void updateOnItsWayTakesNoEdits() {
        QFETCH(bool, leave);
        MemberSession s;
        QVERIFY(s.open());
        s.retype("usumaix", QStringLiteral("東京都港区芝5-3"));
        s.press("tourokubutton");
        QCOMPARE(s.screen()->state(), MS::loop2); // the answer is read at the next step
        QStringList taking;
        for (QLineEdit* e : s.view()->findChildren<QLineEdit*>())
            if (e->isEnabled() && !e->isReadOnly()) taking << e->objectName();
        for (QWidget* w : s.view()->findChildren<QComboBox*>())
            if (w->isEnabled()) taking << w->objectName();
        for (QPushButton* b : s.view()->findChildren<QPushButton*>())
            if (b->isEnabled()) taking << b->objectName();
        QCOMPARE(taking, QStringList{});
        QVERIFY(s.edit("usumaix")->property("frozen").toBool());
        s.retype("usumaix", QStringLiteral("押した後の住所"));
        s.retype("udenwax", QStringLiteral("0311112222"));
        QTest::keyClick(s.widget<QComboBox>("shibumeicombo"), Qt::Key_Down);
        s.screen()->fields.userEdit(QStringLiteral("ginmei"), QStringLiteral("別の銀行"));
        QCOMPARE(s.edit("usumaix")->text(), QStringLiteral("東京都港区芝5-3"));
        QCOMPARE(s.screen()->fields.value("ginmei"), s.edit("ginmei")->text());
        QVERIFY(s.screen()->fields.value("ginmei") != QStringLiteral("別の銀行"));
        if (leave) {
            s.screen()->fields.userPress(QStringLiteral("owaributton"), 300); // past the disabled button
            QTest::keyClick(s.edit("usumaix"), Qt::Key_Escape);
            QCOMPARE(s.screen()->state(), MS::loop2);
            QVERIFY(s.view()->isVisible());
        }
        QVERIFY(s.updateAnswered());
        QCOMPARE(s.notice(), member::kUpdatedNotice);
        const QHash<QString, QString> m = storedMember(s.server);
        QCOMPARE(m["usumai"], QStringLiteral("東京都港区芝5-3"));
        QCOMPARE(m["uyobib"], s.screen()->fields.value("ginmei"));
    }

    // The checks stop the update before anything is sent.
    void checksStopTheUpdate_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("notice");
        QTest::newRow("login ID empty") << "useridx" << "" << member::kMissingNotice;
        QTest::newRow("name empty") << "usnamex" << "" << member::kMissingNotice;
        QTest::newRow("phone empty") << "udenwax" << "" << member::kMissingNotice;
        QTest::newRow("fax empty") << "ufaxnox" << "" << member::kMissingNotice;
        QTest::newRow("bank empty") << "ginmei" << "" << member::kMissingNotice;
        QTest::newRow("mail without @") << "uemailx" << "info.lumo.example" << member::kBadMailNotice;
    }
    void checksStopTheUpdate() {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, notice);
        MemberSession s;
        QVERIFY(s.open());
        s.retype(field, typed);
        s.press("tourokubutton");
        s.client->step(3);
        QCOMPARE(s.notice(), notice);
        QCOMPARE(s.screen()->state(), MS::stop);
        QCOMPARE(s.server.countCommand("shibhenkou"), 0);
        QCOMPARE(s.edit(field)->text(), typed);
    }

    // The end button sends the menu to its re-read; the menu is free again.
    void endReadsTheRecordAgain() {
        MemberSession s;
        QVERIFY(s.open());
        s.retype("usumaix", QStringLiteral("変えたが送らない"));
        s.press("owaributton");
        QVERIFY(s.menuIn(MainMenuScreen::State::stop));
        QCOMPARE(s.received("shibukobetu").size(), 3);
        QCOMPARE(s.server.countCommand("shibhenkou"), 0);
        QCOMPARE(s.menu()->dame, 0);
        QVERIFY(!s.view()->isVisible());
    }

    // The map button searches the address, converted toward half-width.
    void mapSearchesTheAddress() {
        MemberSession s;
        QVERIFY(s.open());
        s.retype("usumaix", QStringLiteral("東京都千代田区１－１"));
        const int before = s.client->browser().opened.size();
        s.press("tizubutton");
        QCOMPARE(s.client->browser().opened.size(), before + 1);
        QVERIFY2(s.client->browser().opened.last().toString(QUrl::FullyDecoded)
                     .contains(QStringLiteral("東京都千代田区1-1")),
                 qPrintable(s.client->browser().opened.last().toString()));
        s.retype("usumaix", QString());
        s.press("tizubutton");
        QCOMPARE(s.client->browser().opened.size(), before + 1);
    }

    // The form at 1280x800 and in an 800x1280 window: every control inside
    // the window or reachable by scrolling, none on top of another.
    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1280x800") << QSize(1280, 800) << true;
        QTest::newRow("800x1280") << QSize(800, 1280) << false;
    }
    void screenshots() {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        MemberSession s;
        s.client->window()->resize(size);
        QVERIFY(s.open());
        s.client->step(2);
        QCOMPARE(s.view()->wideLayout(), wide);
        QList<QRect> boxes;
        for (const FieldSpec& f : MemberDataScreen::formTable()) {
            QWidget* w = s.widget(f.name);
            QVERIFY2(w && w->isVisible(), qPrintable(f.name));
            const QRect r(w->mapTo(s.view(), QPoint(0, 0)), w->size());
            QVERIFY2(r.left() >= 0 && r.right() < s.view()->width(), qPrintable(f.name));
            if (f.kind != FieldKind::label) QVERIFY2(w->width() >= 60, qPrintable(f.name));
            for (const QRect& other : boxes) QVERIFY2(!other.intersects(r), qPrintable(f.name));
            boxes << r;
        }
        const QString name = QStringLiteral("member-data-%1x%2").arg(size.width()).arg(size.height());
        qInfo() << grabPng(s.client->window(), name);
    }
};

QTEST_MAIN(MemberDataTest)
#include "MemberDataTest.moc"

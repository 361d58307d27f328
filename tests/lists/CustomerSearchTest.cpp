// The customer search of the registration screen, with its widgets, against
// the stand-in head office.
#include "ListFixture.h"

#include "contracts/PostalCodeWatcher.h"
#include "contracts/RegistrationScreen.h"
#include "lists/CustomerSearchScreen.h"
#include "lists/CustomerSearchView.h"

using namespace kaden;
using namespace kaden::test;
using State = CustomerSearchScreen::State;

// The slots share one fixture and run in the order declared, each starting on the screen the one
// before left behind. The too-short test types into the form opened by the first test, and the
// back test starts from the last list page of the seventy customers. Moving, removing or running a
// slot alone can therefore break others.
class CustomerSearchTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensOnTheDecadeBefore();
    void tooShortIsRefused();
    void seventyCustomersOverTwoBlocks();
    void backRefillsFromTheRegistrationForm();
    void chosenDecadeIsSearched();
    void rowWritesTheCustomerBack();
    void closeReleasesTheRegistration();
    void pickedCustomerStaysForTheNextContract();

private:
    Screen* touroku() { return f->menu()->child(QStringLiteral("tourokumc")); }
    // Goes through the registration screen, which must exist by then; initTestCase checks both
    // screens before a test uses them.
    CustomerSearchScreen* kensaku() {
        return qobject_cast<CustomerSearchScreen*>(touroku()->child(QStringLiteral("kensakumc")));
    }
    CustomerSearchView* view() { return f->client->window()->findChild<CustomerSearchView*>(); }
    bool openSearch(const QString& name);
    bool waitFor(State s) {
        return f->client->stepUntil([this, s] { return kensaku()->state() == s; });
    }
    // Clearing a QLineEdit from code is no user edit for Qt and sends no textEdited. The screen's
    // own field is therefore emptied by a separate call, so no old text is left in it when the
    // typing starts.
    void typeIn(const QString& field, const QString& text) {
        auto* e = f->find<QLineEdit>(view(), field);
        e->clear();
        kensaku()->fields.userEdit(field, QString());
        typeText(e, text);
    }
    void pressIn(const QString& name) { f->press(f->find<QPushButton>(view(), name)); }
    // For searches that may find nothing: the screen ends in the list with a result or back in the
    // form without one, and waiting for just one of them could run out.
    bool settle() {
        return f->client->stepUntil(
            [this] { return kensaku()->state() == State::form || kensaku()->state() == State::list; });
    }

    // Made in initTestCase and kept through all tests, so the server's request counts keep
    // growing. Tests compare differences, not totals.
    std::unique_ptr<ListFixture> f;
};

void CustomerSearchTest::initTestCase() {
    // Year 2020 with data from 2015: early in the decade the search looks at 2010.
    f = std::make_unique<ListFixture>(
        QMap<QString, QString>{{"year", "2020"}, {"startnen", "2002"}, {"mon", "6"}});
    // All customers are stored in one transaction before the login.
    f->server.office().store().transaction([&] {
        for (int k = 1; k <= 70; ++k) {
            // Phone and postal code end in k padded to four digits, so k = 7 gives 06-1234-0007
            // and 530-0007 and a postal code picks out a single customer. The names are not
            // padded: 顧客七十7 is also the start of 顧客七十70.
            ContractSpec c{QStringLiteral("顧客七十%1").arg(k), QStringLiteral("C70-%1").arg(k), 2015, 4, 10};
            c.more = {{"sumai", QStringLiteral("大阪市北区梅田%1").arg(k)},
                      {"denwa", QStringLiteral("06-1234-%1").arg(k, 4, 10, QLatin1Char('0'))},
                      {"yubin", QStringLiteral("530-%1").arg(k, 4, 10, QLatin1Char('0'))},
                      {"fkana", QStringLiteral("こきゃく%1").arg(k)}};
            f->add(c, QDate(2015, 4, 11));
        }
        // Shares the start of its name with the seventy but lies in the 2000s. It must be left out
        // of the 2010s search, which counts 70 and not 71, and be the single hit in the 2000s.
        f->add({QStringLiteral("顧客七十 二千年代"), QStringLiteral("C2005"), 2005, 2, 3}, QDate(2005, 2, 4));
    });
    QVERIFY(f->login());
    f->menu()->fields.userPress(QStringLiteral("tourokubutton"), 300);
    QVERIFY(touroku());
    QVERIFY(f->client->stepUntil([this] { return touroku()->stateName() == "stopmae"; }));
    QVERIFY(kensaku());
}

// The name is set on the registration form, not in the search. The search form takes its first
// name text from there, which the later tests rely on.
bool CustomerSearchTest::openSearch(const QString& name) {
    touroku()->fields.set(QStringLiteral("tname"), name);
    touroku()->fields.userPress(QStringLiteral("kensakubutton"), 300);
    return waitFor(State::form);
}

void CustomerSearchTest::opensOnTheDecadeBefore() {
    QVERIFY(openSearch(QStringLiteral("顧客七十")));
    QVERIFY(view()->isVisible());
    // dame of the registration is 1 while the search lies over it. Picking a customer and closing
    // the search must both bring it back to 0, or the form below would stay held.
    QCOMPARE(touroku()->dame, 1);
    QCOMPARE(kensaku()->fields.value("tnenw"), QStringLiteral("2010"));
    QCOMPARE(kensaku()->fields.value("tnenwb"), QStringLiteral("2019"));
    QCOMPARE(f->find<QLineEdit>(view(), "namaex")->text(), QStringLiteral("顧客七十"));
    // The first entry is a heading, not a decade, so the tests look up the index of a decade by
    // its text. The decades run from that of the current year, 2020, down to that of startnen,
    // 2002.
    QCOMPARE(kensaku()->fields.items("nencomboa"), (QStringList{"年", "2020", "2010", "2000"}));
    f->shot(QStringLiteral("customer-search-form"));
}

void CustomerSearchTest::tooShortIsRefused() {
    // A refusal has to happen on the client. The count taken here must be unchanged at the end,
    // after both a reading of one character, where two are needed, and a phone number of three,
    // where four are needed.
    const int before = f->count("rirekikensakuyomu");
    typeIn(QStringLiteral("yomix"), QStringLiteral("こ"));
    pressIn(QStringLiteral("yomibutton"));
    QCOMPARE(kensaku()->state(), State::form);
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("2文字以上入力してください。"));
    QCOMPARE(f->client->app().gaidmc().color(), 0xCC0000u);
    typeIn(QStringLiteral("denwax"), QStringLiteral("061"));
    pressIn(QStringLiteral("denwabutton"));
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("4文字以上入力してください。"));
    QCOMPARE(f->count("rirekikensakuyomu"), before);
}

void CustomerSearchTest::seventyCustomersOverTwoBlocks() {
    typeIn(QStringLiteral("namaex"), QStringLiteral("顧客七十"));
    const int before = f->count("rirekikensakuyomu");
    pressIn(QStringLiteral("namaebutton"));
    QVERIFY(waitFor(State::list));
    const auto sent = f->lastFields("rirekikensakuyomu");
    QStringList names;
    for (const auto& p : sent)
        names << p.first;
    // Names and order of the fields are both compared, so an added, dropped or moved field fails
    // here.
    QCOMPARE(names, (QStringList{"dameda", "command", "ango", "idnowa", "mainkankaku", "mainbase",
                                 "kensakugowa", "dorewo", "imanen", "tannen", "end"}));
    // The form shows the decade with its last year, 2010 to 2019, while the request carries 2020
    // as the upper end, the first year after it.
    QCOMPARE(ListFixture::valueOf(sent, "imanen"), QStringLiteral("2010"));
    QCOMPARE(ListFixture::valueOf(sent, "tannen"), QStringLiteral("2020"));
    QCOMPARE(ListFixture::valueOf(sent, "dorewo"), QStringLiteral("tname"));
    QCOMPARE(kensaku()->fields.value("kenskuhyouzi"),
             QStringLiteral("契約データの一覧表示【名前検索（顧客七十）】"));
    QCOMPARE(kensaku()->fields.value("hyouzix"), QStringLiteral("契約"));
    QCOMPARE(kensaku()->fields.value("hyouziy"), QStringLiteral("2010年代"));
    ListRowsView* rows = view()->rows();
    QCOMPARE(rows->row(1)->fieldText("yobia"), QStringLiteral("2015/4/10"));
    // The fixture ends a contract five years later and one day earlier: 10 April 2015 gives 9
    // April 2020.
    QCOMPARE(rows->row(1)->fieldText("hsyoukikan"), QStringLiteral("2020年4月9日"));
    f->shot(QStringLiteral("customer-search-list"));

    QList<int> seen;
    // Walks the pages as a clerk would, collecting the number of each filled row. The rows are
    // read before the check for a next page, so the short last page is counted too. At 16 rows a
    // page, the fourth page, 49 to 64, crosses the block border at 60 and needs the second read.
    for (;;) {
        for (int n = 1; n <= 16; ++n)
            if (!rows->row(n)->fieldText("no").isEmpty()) seen << rows->row(n)->fieldText("no").toInt();
        if (!rows->listsaki()->isVisibleTo(view())) break;
        f->press(rows->listsaki()->findChild<QPushButton*>(QStringLiteral("tugibutton")));
        // A page turn may have to fetch a block first, so the rows are not read again until the
        // screen is back in its list state.
        QVERIFY(waitFor(State::list));
    }
    QCOMPARE(seen.size(), 70);
    QCOMPARE(seen.first(), 1);
    QCOMPARE(seen.last(), 70);
    // 61 to 70 come from the second block: one more read.
    QCOMPARE(f->count("rirekikensakuyomu") - before, 2);
    QCOMPARE(ListFixture::valueOf(f->lastFields("rirekikensakuyomu"), "mainbase"), QStringLiteral("60"));
}

void CustomerSearchTest::backRefillsFromTheRegistrationForm() {
    pressIn(QStringLiteral("modorubutton"));
    QVERIFY(waitFor(State::form));
    typeIn(QStringLiteral("namaex"), QStringLiteral("別の名前"));
    pressIn(QStringLiteral("namaebutton"));
    QVERIFY(settle()); // nothing found: back on the form
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("登録データが存在しません。"));
    QCOMPARE(f->client->app().gaidmc().color(), 0x990000u);
    // After an empty result the form shows the name from the registration again, not the 別の名前
    // typed for the search.
    QCOMPARE(f->find<QLineEdit>(view(), "namaex")->text(), QStringLiteral("顧客七十"));
}

void CustomerSearchTest::chosenDecadeIsSearched() {
    Fields& fl = kensaku()->fields;
    fl.userChoose(QStringLiteral("nencomboa"), fl.items("nencomboa").indexOf("2000"));
    QCOMPARE(fl.value("tnenw"), QStringLiteral("2000"));
    QCOMPARE(fl.value("tnenwb"), QStringLiteral("2009"));
    pressIn(QStringLiteral("namaebutton"));
    QVERIFY(waitFor(State::list));
    QCOMPARE(ListFixture::valueOf(f->lastFields("rirekikensakuyomu"), "imanen"), QStringLiteral("2000"));
    // The name is still 顧客七十, so the decade alone cuts the result from seventy to the one contract
    // of 2005.
    QCOMPARE(kensaku()->list.total, 1);
    QCOMPARE(fl.value("hyouziy"), QStringLiteral("2000年代"));
}

void CustomerSearchTest::rowWritesTheCustomerBack() {
    pressIn(QStringLiteral("modorubutton"));
    QVERIFY(waitFor(State::form));
    Fields& fl = kensaku()->fields;
    // The customers with 530 postal codes have contracts of 2015, so the decade is set back to
    // 2010 here, whatever the test before chose.
    fl.userChoose(QStringLiteral("nencomboa"), fl.items("nencomboa").indexOf("2010"));
    typeIn(QStringLiteral("yubinwax"), QStringLiteral("530-0007"));
    pressIn(QStringLiteral("yubinbutton"));
    QVERIFY(waitFor(State::list));
    QCOMPARE(kensaku()->list.total, 1);
    f->press(view()->rows()->row(1)->button("directbutton"));
    // The pick closes the search within the click itself; no step of the client lies between the
    // two lines.
    QCOMPARE(kensaku()->state(), State::closed);
    QVERIFY(!view()->isVisible());
    Fields& reg = touroku()->fields;
    QCOMPARE(reg.value("tname"), QStringLiteral("顧客七十7"));
    QCOMPARE(reg.value("sumai"), QStringLiteral("大阪市北区梅田7"));
    QCOMPARE(reg.value("denwa"), QStringLiteral("06-1234-0007"));
    QCOMPARE(reg.value("yubin"), QStringLiteral("530-0007"));
    QCOMPARE(reg.value("fkana"), QStringLiteral("こきゃく7"));
    QCOMPARE(qobject_cast<RegistrationScreen*>(touroku())->entry().from, RegistrationEntry::From::customerSearch);
    QCOMPARE(touroku()->dame, 0);
    // The picked address is the customer's: the postal-code watcher does not
    // look the picked code up over it.
    const int asked = f->count("address");
    auto* watcher = qobject_cast<PostalCodeWatcher*>(touroku()->child(QStringLiteral("ubinmc")));
    QVERIFY(watcher);
    // Gives the watcher time for several passes over the changed postal code. Checking the count
    // at once would pass even if a lookup were about to start.
    f->client->step(PostalCodeWatcher::kPassTicks * 3);
    // A lookup on its way would be counted once its answer is in.
    QVERIFY(f->client->stepUntil([watcher] { return watcher->state() != PostalCodeWatcher::State::loop2; }));
    QCOMPARE(f->count("address"), asked);
    QCOMPARE(reg.value("sumai"), QStringLiteral("大阪市北区梅田7"));
}

void CustomerSearchTest::closeReleasesTheRegistration() {
    QVERIFY(openSearch(QStringLiteral("顧客")));
    QCOMPARE(touroku()->dame, 1);
    pressIn(QStringLiteral("owaributton"));
    QCOMPARE(kensaku()->state(), State::closed);
    QCOMPARE(touroku()->dame, 0);
    // Closing without a pick leaves the registration's own text. A pick would have replaced it
    // with a customer's name.
    QCOMPARE(touroku()->fields.value("tname"), QStringLiteral("顧客"));
}

// A picked customer is the customer of the form: registered, the same-customer
// button keeps it, and cancel goes back to the menu the clerk came from.
void CustomerSearchTest::pickedCustomerStaysForTheNextContract() {
    QVERIFY(openSearch(QStringLiteral("顧客七十3")));
    Fields& fl = kensaku()->fields;
    fl.userChoose(QStringLiteral("nencomboa"), fl.items("nencomboa").indexOf("2010"));
    QVERIFY(settle());
    // The name alone would not do: 顧客七十3 is also the start of 顧客七十30 to 顧客七十39. The postal code of
    // k = 3 leaves one row, so row 1 is the wanted customer.
    typeIn(QStringLiteral("yubinwax"), QStringLiteral("530-0003"));
    pressIn(QStringLiteral("yubinbutton"));
    QVERIFY(waitFor(State::list));
    f->press(view()->rows()->row(1)->button("directbutton"));
    Fields& reg = touroku()->fields;
    QCOMPARE(reg.value("tname"), QStringLiteral("顧客七十3"));
    const QStringList customer{"tname", "sumai", "denwa", "yubin", "fkana"};
    // Kept from before the registration, so the check after it shows that the customer's five
    // fields came through unchanged.
    QHash<QString, QString> before;
    for (const QString& name : customer)
        before.insert(name, reg.value(name));
    // Just the fields of the contract are filled in here and in the choices below. The customer's
    // fields stay as the search wrote them.
    for (const auto& [name, value] : QList<QPair<const char*, const char*>>{{"yobia", "P-1"}, {"keisi", "K1"}, {"kinga", "50000"}})
        reg.userEdit(QLatin1String(name), QLatin1String(value));
    reg.userChoose(QStringLiteral("zyumokucombo"), 1);
    reg.userChoose(QStringLiteral("zyumokucombob"), 1);
    reg.userChoose(QStringLiteral("nencombob"), 1);
    reg.userChoose(QStringLiteral("tukicomboa"), 6);
    reg.userChoose(QStringLiteral("niticomboa"), 10);
    reg.userPress(QStringLiteral("playbutton"), 300);
    reg.userPress(QStringLiteral("jikkoubutton"), 300);
    QVERIFY(f->client->stepUntil([this] { return touroku()->stateName() == "owarimae"; }));
    // The same-customer button leads back to the entry state at once, ready for another contract.
    reg.userPress(QStringLiteral("tudukebutton2"), 300);
    QCOMPARE(touroku()->stateName(), QStringLiteral("stopmae"));
    for (const QString& name : customer)
        QCOMPARE(reg.value(name), before.value(name));
    reg.userPress(QStringLiteral("cancelbutton"), 300);
    // Cancel must end on the menu with its dame at 0, so that the menu can be used again and is
    // not left held by the registration.
    QCOMPARE(touroku()->stateName(), QStringLiteral("idle"));
    QCOMPARE(f->menu()->stateName(), QStringLiteral("stop"));
    QCOMPARE(f->menu()->dame, 0);
}

QTEST_MAIN(CustomerSearchTest)
#include "CustomerSearchTest.moc"

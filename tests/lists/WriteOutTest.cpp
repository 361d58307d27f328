// Write-outs from the contract list and the main menu: the page address
// handed to the browser carries exactly the fields of its parent, signed for
// the logged-in member, and the stand-in head office renders the page only
// for a fresh signature over exactly those fields.
#include "ListFixture.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QUrlQuery>

#include <tuple>

using namespace kaden;
using namespace kaden::test;
using ListState = ContractListScreen::State;
using Query = QList<QPair<QString, QString>>;

// QtTest keeps data columns as QVariant values, so the type has to be known to the meta-type
// system before addColumn and QFETCH can use it. The alias also hides the comma of the pair type,
// which the macro would take for an argument separator.
Q_DECLARE_METATYPE(Query)

class WriteOutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void fromTheContractList_data();
    void fromTheContractList();
    void busyListOpensOnlyRefundWriteOuts_data();
    void busyListOpensOnlyRefundWriteOuts();
    void fromTheMainMenu_data();
    void fromTheMainMenu();
    void twoPressesOpenTwoPages();
    void browserRefusalShowsNotice();
    void onlyAFreshSignatureOpensThePage_data();
    void onlyAFreshSignatureOpensThePage();

private:
    // The fields of the last page the browser was asked to open, in order,
    // without the two signature fields that end every page address.
    Query lastQuery(QString* path = nullptr) {
        // Needs at least one opened page, since last() on an empty list is undefined. The callers
        // first check that the count of opened pages has grown.
        const QUrl u = f->client->browser().opened.last();
        if (path) *path = u.path();
        Query q;
        for (const auto& item : QUrlQuery(u).queryItems(QUrl::FullyDecoded))
            q << item;
        // The address has to end in syomeitoki and then a syomei of 64 characters. Otherwise the
        // result is a single "unsigned" pair holding the whole address, which equals none of the
        // expected queries, so the caller's comparison fails.
        if (q.size() < 2 || q.at(q.size() - 2).first != QLatin1String("syomeitoki") ||
            q.last().first != QLatin1String("syomei") || q.last().second.size() != 64)
            return {{"unsigned", u.toString()}};
        // A contract write-out from the list has nine items in its address. Taking off the last
        // two leaves the seven that the data rows spell out.
        q.removeLast();
        q.removeLast();
        return q;
    }
    // Fetches the page as the browser would, stepping the client meanwhile.
    QString fetch(const QUrl& url, int* status);

    // Built in initTestCase and kept until the test object goes, so settings changed by one test
    // are still there for the next.
    std::unique_ptr<ListFixture> f;
    // Known only after login. The data rows hold the word ANGO in its place, and the tests swap it
    // in before they compare.
    QString m_ango;
};

void WriteOutTest::initTestCase() {
    f = std::make_unique<ListFixture>();
    // All three refunds below hang on this one December contract. A page that shows one of them
    // and hides another must therefore go by the year and month of the refund itself, not by those
    // of the contract.
    const qint64 dec = f->add({QStringLiteral("十二月 一郎"), QStringLiteral("DEC-1"), 2023, 12, 4}, QDate(2023, 12, 5));
    f->add({QStringLiteral("十二月 二郎"), QStringLiteral("DEC-2"), 2023, 12, 20}, QDate(2023, 12, 21));
    f->add({QStringLiteral("十一月 三郎"), QStringLiteral("NOV-1"), 2023, 11, 20}, QDate(2023, 11, 21));
    // Refunds paid in December and November 2023, and one of the year before.
    for (const auto& [name, year, month] :
         QList<std::tuple<const char*, int, int>>{{"払戻 師走", 2023, 12}, {"払戻 霜月", 2023, 11}, {"払戻 前年", 2022, 12}})
        QVERIFY(f->server.office().addRefund(QStringLiteral("velmaron"), dec,
                                             {{"hatname", QString::fromUtf8(name)},
                                              {"hayobim", QString::number(year)},
                                              {"hayobin", QString::number(month)},
                                              {"hayobiq", "1500"}}) > 0);
    QVERIFY(f->login());
    m_ango = f->client->app().setuyomu(QStringLiteral("ango"));
    QVERIFY(!m_ango.isEmpty());
    QVERIFY(f->openList());
    Fields& fl = f->list()->fields;
    // The position of the year is looked up by its text, so the row does not depend on how many
    // years the list offers. The list has to be back in its form state before the month is chosen.
    fl.userChoose(QStringLiteral("nencombob"), fl.items("nencombob").indexOf("2023"));
    QVERIFY(f->waitFor(ListState::form));
    fl.userChoose(QStringLiteral("tukicomboa"), 12);
    QCOMPARE(fl.value("yobif"), QStringLiteral("2023"));
    QCOMPARE(fl.value("tukix"), QStringLiteral("12"));
}

// Returns whatever body has arrived and puts the HTTP code into status. The network manager lives
// only for this call, so no connection or cookie passes from one fetch to the next.
QString WriteOutTest::fetch(const QUrl& url, int* status) {
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(url));
    // The reply can only finish while events are handled, so the client is stepped here in place
    // of a blocking wait.
    const bool done = f->client->stepUntil([reply] { return reply->isFinished(); });
    *status = done ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : 0;
    const QString body = QString::fromUtf8(reply->readAll());
    reply->deleteLater();
    return body;
}

void WriteOutTest::fromTheContractList_data() {
    // clang-format off
    QTest::addColumn<QString>("button");
    // Compared as an ordered list: the same fields in another order would fail.
    QTest::addColumn<Query>("query");
    QTest::addColumn<QString>("shows");
    // Names that must not be on the page. They show that it is narrowed to the asked year, month
    // and kind, where shows alone would also pass on a page listing everything.
    QTest::addColumn<QStringList>("hides");

    const QString name = QStringLiteral("てんぽ電機");
    // Builds the expected fields in address order. For example, q("kaiinharaimodo", "", true)
    // gives seven pairs with an empty tukiwa and then an empty donoden, eight in all, while
    // contract write-outs end at tukiwa.
    auto q = [&](const char* command, const char* month, bool refund) {
        Query r = {{"command", QLatin1String(command)},
                   {"nenwa", "2023"},
                   {"idwa", "tenpo"},
                   {"imanen", "2020"},
                   {"ango", "ANGO"},
                   {"namaewa", name},
                   {"tukiwa", QLatin1String(month)}};
        if (refund) r << QPair<QString, QString>{"donoden", ""};
        return r;
    };
    // The yearly write-outs send whatever month the list holds: none yet, then 12.
    QTest::newRow("contracts of the year") << "idbetukeibutton" << q("kaiinkeiyakuen", "", false) << "十一月 三郎"
        << QStringList{"払戻 霜月"};
    QTest::newRow("refunds of the year") << "subrirekibutton" << q("kaiinharaimodo", "", true) << "払戻 霜月"
        << QStringList{"払戻 前年", "十一月 三郎"};
    // The first row to carry a month. The 12 chosen in initTestCase reaches the address only with
    // a monthly press, so the rows above still expect an empty tukiwa. Their order matters.
    QTest::newRow("contracts of the month") << "tukiidbetukeibutton" << q("tukikaiinkeiyakuen", "12", false)
        << "十二月 二郎" << QStringList{"十一月 三郎"};
    QTest::newRow("refunds of the month") << "tukisubrirekibutton" << q("tukikaiinharaimodo", "12", true)
        << "払戻 師走" << QStringList{"払戻 霜月", "払戻 前年"};
    // The month left by the monthly presses is still sent, yet the November contract must appear:
    // the yearly page does not narrow by tukiwa.
    QTest::newRow("contracts of the year after a monthly one") << "idbetukeibutton"
        << q("kaiinkeiyakuen", "12", false) << "十一月 三郎" << QStringList{};
    // clang-format on
}

void WriteOutTest::fromTheContractList() {
    QFETCH(QString, button);
    QFETCH(Query, query);
    QFETCH(QString, shows);
    // QFETCH made a local copy, so the stored row keeps its placeholder.
    for (auto& p : query)
        if (p.first == QLatin1String("ango")) p.second = m_ango;

    const int opened = int(f->client->browser().opened.size());
    const int posted = int(f->server.office().received().size());
    f->press(button);
    QCOMPARE(int(f->client->browser().opened.size()), opened + 1);
    QString path;
    QCOMPARE(lastQuery(&path), query);
    QVERIFY(path.endsWith(QLatin1String("/kaden/velmaron/kakidashi8.cgi")));
    // Nothing is posted, and the list stays where it was, not busy.
    QCOMPARE(int(f->server.office().received().size()), posted);
    QCOMPARE(f->list()->state(), ListState::form);
    QCOMPARE(f->list()->dame, 0);

    // The very address given to the browser is now fetched, which shows that the head office
    // accepts the signature the client made.
    int status = 0;
    const QString page = fetch(f->client->browser().opened.last(), &status);
    QCOMPARE(status, 200);
    QVERIFY(page.contains(QLatin1String("<table")));
    QVERIFY2(page.contains(shows), qPrintable(page.left(400)));
    QFETCH(QStringList, hides);
    for (const QString& other : hides)
        QVERIFY2(!page.contains(other), qPrintable(other));
}

// The two refund write-outs open while the list is busy (a read on its way);
// the contract write-outs and the list button wait for it.
void WriteOutTest::busyListOpensOnlyRefundWriteOuts_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("opens");
    QTest::newRow("refunds of the year") << "subrirekibutton" << true;
    QTest::newRow("refunds of the month") << "tukisubrirekibutton" << true;
    QTest::newRow("contracts of the year") << "idbetukeibutton" << false;
    QTest::newRow("contracts of the month") << "tukiidbetukeibutton" << false;
}

void WriteOutTest::busyListOpensOnlyRefundWriteOuts() {
    QFETCH(QString, button);
    QFETCH(bool, opens);
    // Lets this test start from an open list even when an earlier step has closed it.
    if (f->list()->state() == ListState::closed) QVERIFY(f->openList());
    QCOMPARE(f->list()->state(), ListState::form);
    const int opened = int(f->client->browser().opened.size());
    // Setting dame by hand imitates a read on its way without having to time a real one. It is
    // cleared before the comparison, because a failing QCOMPARE returns at once and would leave
    // the shared list busy for later tests.
    f->list()->dame = 1;
    f->press(button);
    f->list()->dame = 0;
    QCOMPARE(int(f->client->browser().opened.size()), opened + (opens ? 1 : 0));
}

void WriteOutTest::fromTheMainMenu_data() {
    // clang-format off
    QTest::addColumn<QString>("button");
    // The menu sends its own year, 2025, although the list was set to 2023. Here the contract
    // write-out has no tukiwa at all, while the refund one sends tukiwa and donoden empty.
    QTest::addColumn<Query>("query");
    const QString name = QStringLiteral("てんぽ電機");
    QTest::newRow("contracts of the year") << "idbetukeibutton" << Query{{"command", "kaiinkeiyakuen"},
                                                    {"nenwa", "2025"},
                                                    {"idwa", "tenpo"},
                                                    {"imanen", "2020"},
                                                    {"ango", "ANGO"},
                                                    {"namaewa", name}};
    QTest::newRow("refunds of the year") << "harimodoshibutton" << Query{{"command", "kaiinharaimodo"},
                                                  {"nenwa", "2025"},
                                                  {"idwa", "tenpo"},
                                                  {"imanen", "2020"},
                                                  {"ango", "ANGO"},
                                                  {"namaewa", name},
                                                  {"tukiwa", ""},
                                                  {"donoden", ""}};
    // clang-format on
}

void WriteOutTest::fromTheMainMenu() {
    QFETCH(QString, button);
    QFETCH(Query, query);
    for (auto& p : query)
        if (p.first == QLatin1String("ango")) p.second = m_ango;
    // The list may still be open from the tests before. Leaving it by its own button and waiting
    // for the menu's stop state makes sure the menu takes the press.
    if (f->list()->state() != ListState::closed) {
        f->press(QStringLiteral("owaributton"));
        QVERIFY(f->client->stepUntil([this] { return f->menu()->state() == MainMenuScreen::State::stop; }));
    }
    const int opened = int(f->client->browser().opened.size());
    f->menu()->fields.userPress(button, 300);
    QCOMPARE(int(f->client->browser().opened.size()), opened + 1);
    QCOMPARE(lastQuery(), query);
    // Opening a page does not make the menu busy, which is what lets the next test press twice in
    // a row.
    QCOMPARE(f->menu()->dame, 0);
    int status = 0;
    const QString page = fetch(f->client->browser().opened.last(), &status);
    QCOMPARE(status, 200);
    QVERIFY(page.contains(QLatin1String("<table")));
}

// The second press follows with no step in between, so it would be lost if the first one left the
// menu waiting.
void WriteOutTest::twoPressesOpenTwoPages() {
    const int opened = int(f->client->browser().opened.size());
    f->menu()->fields.userPress(QStringLiteral("idbetukeibutton"), 300);
    f->menu()->fields.userPress(QStringLiteral("idbetukeibutton"), 300);
    QCOMPARE(int(f->client->browser().opened.size()), opened + 2);
}

void WriteOutTest::browserRefusalShowsNotice() {
    f->client->browser().failNext = true;
    f->menu()->fields.userPress(QStringLiteral("harimodoshibutton"), 300);
    f->client->browser().failNext = false;
    QCOMPARE(f->client->app().gaidmc().tyuitext(), QStringLiteral("例外エラーが発生しました。"));
    QCOMPARE(f->client->app().gaidmc().color(), 0xCC0000u);
    // The panel is idle again: the next press opens a page.
    const int opened = int(f->client->browser().opened.size());
    f->menu()->fields.userPress(QStringLiteral("harimodoshibutton"), 300);
    QCOMPARE(int(f->client->browser().opened.size()), opened + 1);
}

void WriteOutTest::onlyAFreshSignatureOpensThePage_data() {
    // Either the name of a field to overwrite or a keyword for another kind of change. The empty
    // first row changes nothing and is the control for the rest.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::newRow("as opened") << "" << 200;
    QTest::newRow("another year") << "nenwa" << 403;
    QTest::newRow("another member") << "idwa" << 403;
    QTest::newRow("a field added") << "added" << 403;
    QTest::newRow("no signature") << "unsigned" << 403;
    QTest::newRow("opened eleven minutes ago") << "stale" << 403;
    QTest::newRow("signed in a session gone idle") << "idle" << 403;
}

void WriteOutTest::onlyAFreshSignatureOpensThePage() {
    QFETCH(QString, change);
    QFETCH(int, status);
    f->menu()->fields.userPress(QStringLiteral("idbetukeibutton"), 300);
    QUrlQuery query(f->client->browser().opened.last());
    QUrl url = f->client->browser().opened.last();
    // Rewrites the value of one field and puts the whole list back, so the order and the other
    // fields, the signature included, stay as they were.
    auto replace = [&](const QString& name, const QString& value) {
        auto items = query.queryItems(QUrl::FullyDecoded);
        for (auto& item : items)
            if (item.first == name) item.second = value;
        query.setQueryItems(items);
    };
    if (change == QLatin1String("nenwa"))
        replace(change, QStringLiteral("2019"));
    if (change == QLatin1String("idwa"))
        replace(change, QStringLiteral("lumo"));
    // The menu's contract write-out has no tukiwa, so this adds a field the signature does not
    // cover instead of changing one that it does.
    if (change == QLatin1String("added"))
        query.addQueryItem(QStringLiteral("tukiwa"), QStringLiteral("1"));
    if (change == QLatin1String("unsigned")) {
        query.removeAllQueryItems(QStringLiteral("syomeitoki"));
        query.removeAllQueryItems(QStringLiteral("syomei"));
    }
    // The unchanged row passes through here too, which shows that rebuilding the query does not by
    // itself spoil the signature.
    url.setQuery(query);
    // Taken once, so the clocks below stand still at a fixed distance from the press: 660 seconds
    // for the stale page, 300 for the idle session. The 300 are well over the idle limit of 120.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (change == QLatin1String("stale"))
        f->server.office().setClock([now] { return now + 11 * 60; });
    if (change == QLatin1String("idle")) {
        // Five minutes on, the signature is fresh but the session that made it is not.
        f->server.setSetting(QStringLiteral("sessionidle"), QStringLiteral("120"));
        f->server.office().setClock([now] { return now + 5 * 60; });
    }
    int got = 0;
    const QString page = fetch(url, &got);
    // The clock goes back before the checks, since a failing check leaves the function early and
    // the shared server would stay in the future.
    f->server.office().setClock([] { return QDateTime::currentSecsSinceEpoch(); });
    f->server.setSetting(QStringLiteral("sessionidle"), QString());
    QCOMPARE(got, status);
    // Checks both ways: a table on success, and no table on a refused page even if the status is
    // right.
    QCOMPARE(page.contains(QLatin1String("<table")), status == 200);
    if (status == 403)
        QVERIFY(page.contains(QStringLiteral("このページの有効期限が切れています")));
}

QTEST_MAIN(WriteOutTest)
#include "WriteOutTest.moc"

// The balance screen with its real widgets against the stand-in head office:
// the year it opens on, the month rows of a year, a year without data, and
// each month's statement page.
#include "HoldingTransport.h"
#include "Session.h"

#include "balance/BalanceScreen.h"
#include "balance/BalanceView.h"

#include <QComboBox>
#include <QDate>
#include <QEventLoop>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

using namespace kaden;
using namespace kaden::test;
using BS = BalanceScreen::State;

namespace {

using Settings = QList<QPair<QString, QString>>;

// The server's calendar pinned to a day of the year 2026.
Settings pinned(int mon, int mday, const QString& year = QStringLiteral("2026")) {
    // Month and day are plain numbers without a leading zero, so 1 January is sent as "1" and "1".
    return {{"year", year}, {"mon", QString::number(mon)}, {"mday", QString::number(mday)}};
}

// A logged-in session with shortcuts to the balance screen. The screen object and its widget are
// found under the same name, "seikyumc". The lookups by row and label dereference what they find,
// so they are for use after open() has succeeded.
struct BalanceSession : Session {
    using Session::Session;
    BalanceScreen* balance() { return screen<BalanceScreen>(QStringLiteral("seikyumc")); }
    BalanceView* balanceView() { return view<BalanceView>(QStringLiteral("seikyumc")); }
    // The rows are named var1 to var12. Labels inside them repeat the same names, so cell()
    // searches within one row and not in the whole view.
    QWidget* row(int n) { return balanceView()->findChild<QWidget*>(QStringLiteral("var%1").arg(n)); }
    QString cell(int n, const QString& field) { return row(n)->findChild<QLabel*>(field)->text(); }
    QString label(const QString& name) { return balanceView()->findChild<QLabel*>(name)->text(); }
    // Opens the balance from the menu's tile and waits for its read.
    bool open(const QString& id = QStringLiteral("lumo")) {
        // The id serves as the password too. If the login fails, no tile is clicked and the caller
        // gets false.
        if (!login(id, id)) return false;
        clickButton(client->window(), QStringLiteral("zandakabutton"));
        return shown();
    }
    bool shown() {
        // The screen and view may not exist yet during the first steps, so they are tested for
        // null as part of the condition. The state "stop" means the read is over and the labels
        // can be checked.
        return client->stepUntil([&] { return balance() && balance()->state() == BS::stop && balanceView(); });
    }
    // Chooses a year in the selector as the user does.
    void chooseYear(const QString& year) {
        auto* box = balanceView()->findChild<QComboBox*>(QStringLiteral("nencombob"));
        const int i = box->findText(year);
        // Refuses both -1, year not in the list, and 0, the caption.
        QVERIFY2(i > 0, qPrintable(year));
        box->setCurrentIndex(i);
        // setCurrentIndex() does not emit activated(), which Qt keeps for choices made by the
        // user, so the signal is sent by hand.
        Q_EMIT box->activated(i);
    }
};

// The statement page as the browser gets it.
QString fetch(const QUrl& url) {
    QNetworkAccessManager nam;
    QNetworkReply* r = nam.get(QNetworkRequest(url));
    QEventLoop loop;
    // Connected before the loop starts. The reply can finish only while events are processed, so
    // the signal cannot slip by. It also comes after a network error, which ends the loop too.
    QObject::connect(r, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    const QString body = QString::fromUtf8(r->readAll());
    r->deleteLater();
    return body;
}

// The page's summary figures (kaisu, seikyu, zankin) as shown, units dropped.
QMap<QString, QString> pageFigures(const QString& html) {
    QMap<QString, QString> figures;
    // Takes the text between the tag's end and the next "<". For example, id="seikyu">12,345円<
    // gives seikyu = 12,345: the unit goes, the comma stays, and the figure can be compared with
    // the label of a row as it is.
    static const QRegularExpression cell(QStringLiteral("id=\"(kaisu|seikyu|zankin)\">([^<]*)<"));
    for (auto it = cell.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        figures.insert(m.captured(1), m.captured(2).remove(QStringLiteral("件")).remove(QStringLiteral("円")));
    }
    return figures;
}

} // namespace

class BalanceScreenTest : public QObject {
    Q_OBJECT
private slots:
    // Up to 19 January the screen opens on the year before; from the 20th on the year itself.
    void opensOnTheYearOfTheDate_data() {
        QTest::addColumn<int>("mon");
        QTest::addColumn<int>("mday");
        QTest::addColumn<QString>("shown");
        QTest::newRow("19 January: the year before") << 1 << 19 << "2025";
        QTest::newRow("20 January: this year") << 1 << 20 << "2026";
        QTest::newRow("1 February") << 2 << 1 << "2026";
    }
    void opensOnTheYearOfTheDate() {
        QFETCH(int, mon);
        QFETCH(int, mday);
        QFETCH(QString, shown);
        BalanceSession s(pinned(mon, mday));
        QVERIFY(s.open());
        QVERIFY(s.balanceView()->isVisible());
        QCOMPARE(s.menu()->dame, 1);
        QCOMPARE(s.balance()->nendo, shown);
        QCOMPARE(s.label("nendo"), shown);
        QCOMPARE(s.label("hyouzi"), shown + QStringLiteral("の残高データ"));
        QCOMPARE(s.label("hyouzi2"), QString());
        QVERIFY(s.balanceView()->monthPanel()->isVisible());

        const auto reads = s.received("kobetuzan");
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().script, QStringLiteral("nyukinkanri8.cgi"));
        QStringList names;
        for (const auto& [n, v] : reads.first().fields) names << n;
        // The balance read names the member by its login alone: no access code.
        QCOMPARE(names, (QStringList{"dameda", "command", "nendowa", "kaiinidwa", "end"}));
        QCOMPARE(Session::field(reads.first(), "nendowa"), shown);
        QCOMPARE(Session::field(reads.first(), "kaiinidwa"), QStringLiteral("lumo"));

        auto* box = s.balanceView()->findChild<QComboBox*>(QStringLiteral("nencombob"));
        QCOMPARE(box->itemText(0), QStringLiteral("年"));
        QCOMPARE(box->itemText(1), QStringLiteral("2026"));
        QCOMPARE(box->itemText(box->count() - 1), QStringLiteral("2005"));
        QCOMPARE(box->count(), 2026 - 2005 + 2);
        QCOMPARE(box->maxVisibleItems(), 8);
    }

    // Twelve rows with the head office's figures, amounts grouped by
    // thousands, the statement buttons in green and the process button
    // disabled.
    void monthRowsShowTheYear() {
        BalanceSession s(pinned(3, 1));
        QVERIFY(s.open());
        QVERIFY(s.balanceView()->monthPanel()->isVisible());
        // The lambda runs at once and returns the reply by value, because the probe channel ends
        // with it. poll() comes after the wait and before mapw is read.
        const ReplyMap reply = [&] {
            // The same read, asked of the head office directly.
            Channel probe(&s.app(), LoadFailure::EndText);
            probe.begin(QStringLiteral("kobetuzan"));
            probe.add(QStringLiteral("ango"), s.app().setuyomu(QStringLiteral("ango")));
            probe.add(QStringLiteral("nendowa"), QStringLiteral("2026"));
            probe.add(QStringLiteral("kaiinidwa"), QStringLiteral("lumo"));
            probe.post();
            s.client->stepUntil([&] { return !probe.waiting(); });
            probe.poll();
            return probe.mapw;
        }();
        QCOMPARE(reply.value("total"), QStringLiteral("1"));
        bool grouped = false;
        for (int n = 1; n <= 12; ++n) {
            const QString i = QString::number(n);
            QVERIFY2(s.row(n) && s.row(n)->isVisible(), qPrintable(i));
            // The view adds the month sign to the bare number.
            QCOMPARE(s.cell(n, "no"), i + QStringLiteral("月"));
            QCOMPARE(s.cell(n, "kaisu"), reply.value("zseiku" + i));
            // Commas are taken out before comparing, since the head office sends the amounts
            // ungrouped.
            QCOMPARE(QString(s.cell(n, "seikyu")).remove(','), reply.value("zanyobi" + i));
            QCOMPARE(QString(s.cell(n, "zankin")).remove(','), reply.value("zanda" + i));
            if (reply.value("zanyobi" + i).size() > 3) {
                QVERIFY2(s.cell(n, "seikyu").contains(','), qPrintable(s.cell(n, "seikyu")));
                grouped = true;
            }
            auto* b = s.row(n)->findChild<QPushButton*>(QStringLiteral("meisaibutton"));
            QVERIFY(b->isVisible() && b->isEnabled());
        }
        // Makes sure at least one amount was long enough to need a comma. Without this the
        // grouping check could pass without ever having been made.
        QVERIFY(grouped);
        auto* process = s.balanceView()->findChild<QPushButton*>(QStringLiteral("syoributton"));
        QVERIFY(process->isVisible());
        QVERIFY(!process->isEnabled());
        // No statement has been opened yet, so no month is chosen.
        QCOMPARE(s.balance()->tukiwa, QStringLiteral("0"));
    }

    // A year without data shows the no-data line and no rows; switching to
    // a year with data shows its rows; the caption changes nothing. The demo
    // site's contracts run up to today, so next year is the one without data.
    void yearWithoutData() {
        const QString empty = QString::number(QDate::currentDate().year() + 1);
        BalanceSession s(pinned(3, 1, empty));
        QVERIFY(s.open());
        QCOMPARE(s.balance()->nendo, empty);
        QCOMPARE(s.label("hyouzi"), empty + QStringLiteral("の残高データ"));
        QCOMPARE(s.label("hyouzi2"), empty + QStringLiteral("年の残高データは存在しませんでした。"));
        QVERIFY(!s.balanceView()->monthPanel()->isVisible());
        QVERIFY(!s.row(1)->isVisible());

        s.chooseYear(QStringLiteral("2026"));
        QVERIFY(s.client->stepUntil([&] { return s.received("kobetuzan").size() == 2 && s.balance()->state() == BS::stop; }));
        QCOMPARE(Session::field(s.received("kobetuzan").last(), "nendowa"), QStringLiteral("2026"));
        QCOMPARE(s.label("hyouzi"), QStringLiteral("2026の残高データ"));
        QCOMPARE(s.label("hyouzi2"), QString());
        QVERIFY(s.balanceView()->monthPanel()->isVisible());

        auto* box = s.balanceView()->findChild<QComboBox*>(QStringLiteral("nencombob"));
        Q_EMIT box->activated(0);
        s.client->step(3);
        QCOMPARE(s.received("kobetuzan").size(), 2);
        QCOMPARE(s.balance()->nendo, QStringLiteral("2026"));
    }

    // A member without balances: the no-data line for its year.
    void memberWithoutBalances() {
        BalanceSession s(pinned(6, 1));
        QVERIFY(s.open(QStringLiteral("sora")));
        QCOMPARE(s.label("hyouzi2"), QStringLiteral("2026年の残高データは存在しませんでした。"));
        QVERIFY(!s.balanceView()->monthPanel()->isVisible());
        // The member id in the request follows the login and is not fixed.
        QCOMPARE(Session::field(s.received("kobetuzan").last(), "kaiinidwa"), QStringLiteral("sora"));
    }

    // Each statement button opens the page of its month for the year shown;
    // the page's figures are the row's.
    void statementOfEachMonth() {
        // A day in early January, so the year shown (2025) differs from the server's (2026) and
        // the page address must carry the former.
        BalanceSession s(pinned(1, 19));
        QVERIFY(s.open());
        QCOMPARE(s.balance()->nendo, QStringLiteral("2025"));
        int withBills = 0;
        for (int n = 1; n <= 12; ++n) {
            const int before = s.client->browser().opened.size();
            clickButton(s.row(n), QStringLiteral("meisaibutton"));
            // One press opens one page, no more; counting from the size before the press shows
            // this for each month.
            QCOMPARE(s.client->browser().opened.size(), before + 1);
            QCOMPARE(s.balance()->tukiwa, QString::number(n));
            const QUrl url = s.client->browser().opened.last();
            // mainurl ends with a slash, so the script name is simply appended.
            QCOMPARE(url.toString(QUrl::RemoveQuery), s.app().mainurl + QStringLiteral("kakidashi8.cgi"));
            const QUrlQuery q(url);
            QList<QPair<QString, QString>> expected{{"command", "meisaihyouzi"},
                                                    {"nendowa", "2025"},
                                                    {"tukiwa", QString::number(n)},
                                                    {"ango", s.app().setuyomu(QStringLiteral("ango"))},
                                                    {"idwa", "lumo"},
                                                    {"namewa", QStringLiteral("ルモ電器 本店")}};
            // The page's fields, then the head office's signature for this login.
            const auto items = q.queryItems(QUrl::FullyDecoded);
            // The first six pairs must match in content and order. The two signature fields follow
            // at positions 6 and 7, and only their names are checked, since the values belong to
            // this login.
            QCOMPARE(items.mid(0, expected.size()), expected);
            QCOMPARE(items.size(), expected.size() + 2);
            QCOMPARE(items.at(6).first, QStringLiteral("syomeitoki"));
            QCOMPARE(items.at(7).first, QStringLiteral("syomei"));

            const QMap<QString, QString> page = pageFigures(fetch(url));
            // Row and page group their amounts in the same way, so the texts must be equal, commas
            // included.
            QCOMPARE(page.value("kaisu"), s.cell(n, "kaisu"));
            QCOMPARE(page.value("seikyu"), s.cell(n, "seikyu"));
            QCOMPARE(page.value("zankin"), s.cell(n, "zankin"));
            withBills += s.cell(n, "kaisu") != QLatin1String("0") ? 1 : 0;
        }
        // At least three months must have a bill count other than 0, or the comparison above would
        // say little.
        QVERIFY(withBills >= 3);
    }

    // The pink bar follows the pointer over a statement button.
    void highlightBarFollowsThePointer() {
        BalanceSession s(pinned(3, 1));
        QVERIFY(s.open());
        QWidget* b3 = s.row(3)->findChild<QPushButton*>(QStringLiteral("meisaibutton"));
        QWidget* b4 = s.row(4)->findChild<QPushButton*>(QStringLiteral("meisaibutton"));
        QEvent enter(QEvent::Enter), leave(QEvent::Leave);
        // sendEvent() delivers before it returns, so the bar can be checked without a step in
        // between.
        QCoreApplication::sendEvent(b3, &enter);
        QVERIFY(s.balance()->barShown(3));
        QCoreApplication::sendEvent(b4, &enter); // the leave of 3 got lost
        // Entering one button has to clear the bar of another by itself, since a leave event
        // cannot be relied on.
        QVERIFY(!s.balance()->barShown(3));
        QVERIFY(s.balance()->barShown(4));
        QCoreApplication::sendEvent(b4, &leave);
        for (int n = 1; n <= 12; ++n) QVERIFY(!s.balance()->barShown(n));
    }

    // The end button closes the screen and frees the menu.
    void endFreesTheMenu() {
        BalanceSession s(pinned(3, 1));
        QVERIFY(s.open());
        clickButton(s.balanceView(), QStringLiteral("owaributton"));
        s.client->step(2);
        QCOMPARE(s.balance()->state(), BS::idle);
        QVERIFY(!s.balanceView()->isVisible());
        QCOMPARE(s.menu()->dame, 0);
        QCOMPARE(s.menu()->state(), MainMenuScreen::State::stop);
        // Opened again: the default year and a fresh read.
        clickButton(s.client->window(), QStringLiteral("zandakabutton"));
        // The screen is idle after closing, so this waits for the new opening and is not satisfied
        // by the first one.
        QVERIFY(s.shown());
        QCOMPARE(s.received("kobetuzan").size(), 2);
    }

    // The end button is taken while a read is still out (the screen is not
    // busy while it reads): the screen closes, and the late answer changes
    // nothing.
    void endTakenWhileTheReadIsOut() {
        HoldingTransport net; // outlives the session's client
        BalanceSession s(pinned(3, 1));
        s.transport = &net;
        QVERIFY(s.open());
        net.hold(QStringLiteral("kobetuzan"));
        s.chooseYear(QStringLiteral("2024"));
        s.client->step(2);
        QCOMPARE(net.posted(QStringLiteral("kobetuzan")), 2);
        QVERIFY(s.balance()->state() != BS::stop);
        clickButton(s.balanceView(), QStringLiteral("owaributton"));
        s.client->step(2);
        QCOMPARE(s.balance()->state(), BS::idle);
        QVERIFY(!s.balanceView()->isVisible());
        QCOMPARE(s.menu()->dame, 0);
        net.release(QStringLiteral("kobetuzan"));
        s.client->step(5);
        QCOMPARE(s.balance()->state(), BS::idle);
        QVERIFY(!s.balanceView()->isVisible());
    }

    // The screen at 1280x800 and in an 800x1280 window: the twelve rows and
    // the buttons inside the window, nothing on top of anything else.
    void screenshots_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("wide");
        QTest::newRow("1280x800") << QSize(1280, 800) << true;
        QTest::newRow("800x1280") << QSize(800, 1280) << false;
    }
    void screenshots() {
        QFETCH(QSize, size);
        QFETCH(bool, wide);
        BalanceSession s(pinned(1, 19));
        QVERIFY(s.login("lumo", "lumo"));
        // Resized before the screen is opened, so the balance is laid out for this size from the
        // start.
        s.client->window()->resize(size);
        clickButton(s.client->window(), QStringLiteral("zandakabutton"));
        QVERIFY(s.shown());
        s.client->step(2);
        BalanceView* v = s.balanceView();
        QCOMPARE(v->wideLayout(), wide);
        QList<QWidget*> parts{v->findChild<QWidget*>("nencombob"), v->findChild<QWidget*>("owaributton"),
                              v->findChild<QWidget*>("syoributton"), v->findChild<QWidget*>("hyouzi")};
        for (int n = 1; n <= 12; ++n) parts << s.row(n);
        QList<QRect> boxes;
        for (QWidget* w : parts) {
            QVERIFY2(w->isVisible(), qPrintable(w->objectName()));
            // Brings each rectangle into the view's coordinates. The parts have different parents,
            // and their own positions could not be compared.
            const QRect r(w->mapTo(v, QPoint(0, 0)), w->size());
            QVERIFY2(v->rect().contains(r), qPrintable(w->objectName()));
            // Each part is held against those before it, so the 16 parts are checked in all 120
            // pairs. Rectangles that merely touch do not intersect.
            for (const QRect& o : boxes) QVERIFY2(!o.intersects(r), qPrintable(w->objectName()));
            boxes << r;
        }
        for (int n = 1; n <= 12; ++n)
            for (const char* f : {"kaisu", "seikyu", "zankin"}) {
                auto* l = s.row(n)->findChild<QLabel*>(QLatin1String(f));
                // A label narrower than its size hint would cut off its figure.
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text()));
            }
        QEvent enter(QEvent::Enter);
        // Puts the highlight bar on row 5 so that the picture shows it.
        QCoreApplication::sendEvent(s.row(5)->findChild<QPushButton*>("meisaibutton"), &enter);
        qInfo() << grabPng(s.client->window(), QStringLiteral("balance-%1x%2").arg(size.width()).arg(size.height()));
    }
};

QTEST_MAIN(BalanceScreenTest)
#include "BalanceScreenTest.moc"

// The confirmation module as the user meets it: the plugin loaded by the
// main menu's button from the module folder, its pending applications read
// from the stand-in head office, paged, left, unloaded and loaded again; and
// module files that cannot be loaded.
#include "Records.h"
#include "Store.h"
#include "Session.h"

#include "app/App.h"
#include "app/ListRowsView.h"
#include "app/NoticeBox.h"
#include "app/RowListScreen.h"
#include "menu/MenuPanels.h"
#include "shell/ModuleLoader.h"

#include <QFile>
#include <QLibraryInfo>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <QtTest>

using namespace kaden;
using namespace kaden::test;

namespace {

// Only the first pending application of the demo member stays, copied to
// `count` applications; application n is named "申請n" and filed by
// `hasibid` "tenpo" + n from the 21st on (a row's filing member differs).
void seedPending(TestServer& server, int count) {
    // Seeding goes straight into the head office's tables, so it has to be done before the client
    // reads its list; the tests call it before they log in.
    Store& store = server.office().store();
    const QString first = store
                              .scalar(QStringLiteral("SELECT MIN(a.id) FROM refund_applications a JOIN members m"
                                                     " ON m.id = a.member_id WHERE m.userid = 'lumo' AND a.state = 'pending'"))
                              .toString();
    // A failed check returns from this helper alone. The calling test goes on, with the failure
    // recorded against it.
    QVERIFY(!first.isEmpty());
    // Applications of other members go too, so the one row left is the template for all that
    // follows.
    store.exec(QStringLiteral("DELETE FROM refund_applications WHERE id <> ") + first);
    // The id is not among the columns, so each copy gets one of its own. The list is used twice in
    // the INSERT below, as its target and as its source, which keeps the two in the same order.
    const QString cols = QStringLiteral("site, member_id, contract_id, state, created, ") +
                         records::refundFields().join(QStringLiteral(", "));
    // Counting starts at 1 because the kept row is the first application: 45 makes 44 copies,
    // while 0 and 1 make none.
    for (int i = 1; i < count; ++i)
        store.exec(QStringLiteral("INSERT INTO refund_applications (%1) SELECT %1 FROM refund_applications WHERE id = %2")
                       .arg(cols, first));
    // The subquery counts the rows whose id is not above this row's, which is its rank. Ids 7, 9
    // and 12 would become 申請1, 申請2 and 申請3, so the names hold wherever the ids start. Setting
    // hayobil to the id gives each copy a key of its own.
    store.exec(QStringLiteral("UPDATE refund_applications SET hayobil = id, hatname = '申請' ||"
                              " (SELECT COUNT(*) FROM refund_applications b WHERE b.id <= refund_applications.id)"));
    // The same rank decides here: rows 1 to 20 keep the filing member they were copied with, the
    // 21st becomes tenpo21 and the 42nd tenpo42.
    store.exec(QStringLiteral("UPDATE refund_applications SET hasibid = 'tenpo' || (SELECT COUNT(*) FROM"
                              " refund_applications b WHERE b.id <= refund_applications.id) WHERE (SELECT COUNT(*)"
                              " FROM refund_applications b WHERE b.id <= refund_applications.id) > 20"));
    // An empty list is made last, since the steps above need the template row to work on.
    if (count == 0)
        store.exec(QStringLiteral("DELETE FROM refund_applications"));
}

// Linux lists in this file the path of each file mapped into the process, so a shared library
// shows up for as long as the dynamic linker holds it. That tells a real unload from a loader that
// merely says it has let go.
bool mapped(const QString& path) {
    QFile maps(QStringLiteral("/proc/self/maps"));
    // An unreadable list counts as not mapped, so a test that relies on a false answer should
    // first have seen a true one for the same path.
    if (!maps.open(QIODevice::ReadOnly))
        return false;
    return maps.readAll().contains(path.toUtf8());
}

// A session with short ways to the module's screens and widgets. They are looked up afresh on each
// call and not kept, because unloading the module destroys them and the next load makes new ones.
struct Module : Session {
    ModuleLoader* loader() { return client->window()->moduleLoader(); }
    void press() {
        auto* b = client->window()->findChild<QPushButton*>(QStringLiteral("haraikakuninbutton"));
        // A click on a disabled button would be dropped silently, and the test would then fail
        // somewhere less telling.
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }
    RowListScreen* list() {
        // Null at each stage until the module and its list are there, so that openList can poll
        // this while the client steps.
        Screen* shell = loader()->module() ? loader()->module()->shell() : nullptr;
        return shell ? qobject_cast<RowListScreen*>(shell->child(QStringLiteral("haraikakuninmc"))) : nullptr;
    }
    // Needs a loaded module, unlike list(), which can be asked at any time.
    NoticeBox* moduleNotice() { return loader()->module()->shell()->findChild<NoticeBox*>(QStringLiteral("gaidmc")); }
    // The list's screen and its view share one name. The screen is found through the module's
    // shell, the view among the window's widgets, and the type asked for picks the right one.
    ListRowsView* rows() { return client->window()->findChild<ListRowsView*>(QStringLiteral("haraikakuninmc")); }
    // Loading is over when the click returns, so it is checked at once; reading the applications
    // takes further steps of the client, hence the wait. A failed load leaves the loader's reason
    // in the test log before the caller's check fails.
    bool openList() {
        loader()->setSearchDirs({QStringLiteral(KADEN_MODULE_DIR)});
        press();
        if (!loader()->loaded()) {
            qWarning("not loaded: %s", qPrintable(loader()->lastError()));
            return false;
        }
        return client->stepUntil([&] { return list() && list()->stateName() == QLatin1String("list"); });
    }
    void leave() {
        QTest::mouseClick(client->window()->findChild<QPushButton*>(QStringLiteral("topbutton")), Qt::LeftButton);
        client->step();
        QCoreApplication::processEvents(); // the unload runs after the module's own code
    }
    // Rows count from 1 and exist whether filled or not; an empty number marks an unused one. On
    // the last page of 45 applications rows 1 to 5 give 41 to 45 and the other fifteen are passed
    // over.
    QStringList shownNumbers() {
        QStringList out;
        for (int n = 1; n <= rows()->rowCount(); ++n)
            if (!rows()->row(n)->fieldText(QStringLiteral("no")).isEmpty())
                out << rows()->row(n)->fieldText(QStringLiteral("no"));
        return out;
    }
};

// Both ends are included, and a start beyond the end gives an empty list.
QStringList range(int from, int to) {
    QStringList out;
    for (int i = from; i <= to; ++i)
        out << QString::number(i);
    return out;
}

} // namespace

// Each test builds its own Module and logs in anew, so what one test seeds or deletes does not
// reach the next.
class ConfirmationModuleTest : public QObject {
    Q_OBJECT
private slots:
    void fortyFiveApplicationsPageWithoutRereading() {
        Module s;
        seedPending(s.server, 45);
        QVERIFY(s.login(QStringLiteral("lumo"), QStringLiteral("lumo")));
        QVERIFY(s.openList());
        MainMenuScreen* menu = s.menu();
        // The menu's dame is 1 while the module is open; the tests below expect 0 again once it
        // has been left or has failed to load.
        QCOMPARE(menu->dame, 1);
        QVERIFY(!menu->nowlodingmc()->isShown()); // the list is ready
        QCOMPARE(s.rows()->rowCount(), 20);
        QCOMPARE(s.shownNumbers(), range(1, 20));
        QCOMPARE(s.rows()->row(1)->fieldText(QStringLiteral("hatname")), QStringLiteral("申請1"));

        const auto reads = s.received(QStringLiteral("kaiinharaiyomu"));
        QCOMPARE(reads.size(), 1);
        QCOMPARE(reads.first().script, QStringLiteral("kakidashix8.cgi"));
        QCOMPARE(Session::field(reads.first(), QStringLiteral("kaiinidwa")), QStringLiteral("lumo"));
        QCOMPARE(Session::field(reads.first(), QStringLiteral("ango")), QStringLiteral("5678"));

        // The button is looked up on each call and must be usable there, so a page that wrongly
        // ends the list fails here and not at the numbers.
        auto next = [&] {
            auto* b = s.rows()->findChild<QPushButton*>(QStringLiteral("tugibutton"));
            QVERIFY(b && b->isVisible() && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
            s.client->step(2);
        };
        next();
        QCOMPARE(s.shownNumbers(), range(21, 40));
        next();
        QCOMPARE(s.shownNumbers(), range(41, 45));
        // Row 6 showed record 26 on the page before. It must be blanked on the short page and not
        // left standing.
        QVERIFY(s.rows()->row(6)->fieldText(QStringLiteral("hatname")).isEmpty());
        QCOMPARE(s.server.countCommand(QStringLiteral("kaiinharaiyomu")), 1); // never a block re-read

        // Record 42's button hands its key and its filing member over; the
        // list keeps the member it was given.
        s.rows()->row(2)->button(QStringLiteral("modoshibutton"))->click();
        // Row 2 of the third page is record 40 + 2 = 42. Its key is a row id, which need not be
        // 42, so it is looked up by name.
        const QString key = s.server.office().store()
                                .scalar(QStringLiteral("SELECT hayobil FROM refund_applications WHERE hatname = '申請42'"))
                                .toString();
        QCOMPARE(s.list()->property("idnowax").toString(), key);
        QCOMPARE(s.list()->property("kaiinidwa").toString(), QStringLiteral("tenpo42"));
    }

    void leavingUnloadsAndTheModuleLoadsAgain() {
        Module s;
        seedPending(s.server, 3);
        QVERIFY(s.login(QStringLiteral("lumo"), QStringLiteral("lumo")));
        // The second round shows that an unload leaves nothing behind that would stop the next
        // load.
        for (int round = 0; round < 2; ++round) {
            QVERIFY(s.openList());
            // Taken while the module is loaded, because the path is needed again after it has
            // gone.
            const QString path = s.loader()->loadedPath();
            // Seeing the path mapped first gives the opposite check after leaving its meaning.
            QVERIFY(mapped(path));
            QWidget* view = s.client->window()->findChild<QWidget*>(QStringLiteral("subharaikakuninmc"));
            QVERIFY(view && view->isVisible());
            QCOMPARE(view->pos(), QPoint(10, 10));
            QCOMPARE(s.shownNumbers(), range(1, 3));
            s.leave();
            QVERIFY(!s.loader()->loaded());
            QCOMPARE(s.loader()->lastError(), QString());
            QVERIFY2(!mapped(path), "the module stays mapped after unload");
            QVERIFY(!s.client->window()->findChild<QWidget*>(QStringLiteral("subharaikakuninmc")));
            QCOMPARE(s.menu()->dame, 0);
        }
        // The menu's own buttons act again.
        QTest::mouseClick(s.client->window()->findChild<QPushButton*>(QStringLiteral("hyouzibutton")), Qt::LeftButton);
        // The menu gets to this state only if it acts on its buttons again after the module has
        // gone.
        QCOMPARE(s.menu()->state(), MainMenuScreen::State::go);
    }

    void emptyListShowsItsNoticeInTheModule() {
        Module s;
        seedPending(s.server, 0);
        QVERIFY(s.login(QStringLiteral("lumo"), QStringLiteral("lumo")));
        // An empty answer still brings the list to its usual state, so the same wait serves here.
        QVERIFY(s.openList());
        NoticeBox* box = s.moduleNotice();
        QCOMPARE(box->tyuitext(), QStringLiteral("払戻申請中のデータは存在しません。"));
        QCOMPARE(box->color(), quint32(0x990000));
        // At the module box's height before any call of its own: 200, where
        // the application's box asked for 200 would stand.
        QCOMPARE(box->y(), NoticeBox::place(NoticeBox::Form::click, 200));
        QVERIFY(!s.app().gaidmc().isVisible()); // not in the application's box
        QVERIFY(s.shownNumbers().isEmpty());
        // The notice is still open at this point and is not closed before leave(), so the way out
        // must work with it showing.
        QVERIFY(s.client->window()->findChild<QPushButton*>(QStringLiteral("topbutton"))->isEnabled());
        QVERIFY(!s.menu()->nowlodingmc()->isShown());
        s.leave();
        QCOMPARE(s.menu()->dame, 0);
    }

    // A detail opened from the second page and closed: the list is read
    // again from its first page. Closed once more after the last
    // application went meanwhile: the re-read's own empty notice.
    void closedDetailReadsTheListFromItsFirstPage() {
        Module s;
        seedPending(s.server, 45);
        // seedPending gave records 21 to 45 other filing members. Here all are filed by the member
        // who is logged in, among them record 23, which is opened from row 3 of the second page.
        s.server.office().store().exec(QStringLiteral("UPDATE refund_applications SET hasibid = 'lumo'"));
        QVERIFY(s.login(QStringLiteral("lumo"), QStringLiteral("lumo")));
        QVERIFY(s.openList());
        auto* next = s.rows()->findChild<QPushButton*>(QStringLiteral("tugibutton"));
        QVERIFY(next && next->isVisible());
        QTest::mouseClick(next, Qt::LeftButton);
        s.client->step(2);
        QCOMPARE(s.shownNumbers(), range(21, 40));
        // This screen belongs to the list and is the same object for both openings below, whereas
        // its view is looked up each time it is open.
        Screen* detail = s.list()->child(QStringLiteral("hahyouzimc"));
        QVERIFY(detail);
        const auto openAndClose = [&](int row, const std::function<void()>& whileOpen) {
            s.rows()->row(row)->button(QStringLiteral("modoshibutton"))->click();
            QVERIFY(s.client->stepUntil([&] { return detail->stateName() == QLatin1String("form"); }));
            whileOpen();
            auto* view = s.client->window()->findChild<QWidget*>(QStringLiteral("hahyouzimc"));
            QVERIFY(view);
            auto* close = view->findChild<QPushButton*>(QStringLiteral("cancelbutton"));
            QVERIFY(close);
            // Counted after whileOpen has run and just before closing, so the one further read
            // waited for is the one that closing causes.
            const int reads = s.server.countCommand(QStringLiteral("kaiinharaiyomu"));
            QTest::mouseClick(close, Qt::LeftButton);
            // Both conditions are needed: the request is counted before its answer has been shown,
            // and the state alone does not prove that a new read took place.
            QVERIFY(s.client->stepUntil([&] {
                return s.server.countCommand(QStringLiteral("kaiinharaiyomu")) == reads + 1 &&
                       s.list()->stateName() == QLatin1String("list");
            }));
        };
        // Busy under the detail, the module's top button does nothing
        // (pressed past the detail over it, as a shortcut would).
        openAndClose(3, [&] {
            Q_EMIT s.client->window()->findChild<QPushButton*>(QStringLiteral("topbutton"))->clicked();
            s.client->step(2);
            // An unload runs from the event loop, as in leave(), so the loop gets its turn before
            // the module is found still loaded.
            QCoreApplication::processEvents();
            QVERIFY(s.loader()->loaded());
            QCOMPARE(detail->stateName(), QStringLiteral("form"));
        });
        QCOMPARE(s.shownNumbers(), range(1, 20));
        QCOMPARE(s.rows()->row(1)->fieldText(QStringLiteral("hatname")), QStringLiteral("申請1"));

        // Every application decided at the head office while the detail was open.
        openAndClose(1, [&] { s.server.office().store().exec(QStringLiteral("DELETE FROM refund_applications")); });
        QVERIFY(s.moduleNotice()->isVisible());
        // The text differs from the one shown when the list is empty at first opening, which tells
        // the two notices apart.
        QCOMPARE(s.moduleNotice()->tyuitext(), QStringLiteral("登録データは存在しません。"));
        QVERIFY(s.shownNumbers().isEmpty());
    }

    void unloadableModuleGivesTheMenuBack_data() {
        QTest::addColumn<QString>("content");
        QTest::newRow("missing") << QString();
        QTest::newRow("not a plugin") << QStringLiteral("text");
        QTest::newRow("another kind of plugin") << QStringLiteral("qt");
        QTest::newRow("ours, another version") << QStringLiteral("version");
    }
    // The content column picks which file is put in the folder; the missing row matches no branch
    // and leaves the folder empty.
    void unloadableModuleGivesTheMenuBack() {
        QFETCH(QString, content);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/subharaikakuninmc.so");
        if (content == QLatin1String("text")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a library\n");
        } else if (content == QLatin1String("qt")) {
            // A genuine Qt plugin with another interface: it is a valid library, so it has to be
            // turned down for its kind and not for being unreadable.
            const QString other = QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                                  QStringLiteral("/platforms/libqoffscreen.so");
            QVERIFY(QFile::copy(other, file));
        } else if (content == QLatin1String("version")) {
            QVERIFY(QFile::copy(QStringLiteral(KADEN_WRONG_VERSION_MODULE), file));
        }
        Module s;
        QVERIFY(s.login(QStringLiteral("lumo"), QStringLiteral("lumo")));
        // The folder holds nothing but the file made above, so the real module cannot be picked up
        // in its place.
        s.loader()->setSearchDirs({dir.path()});
        // The second press needs the button enabled again, which shows that a failed load does not
        // use it up. The notice is closed between rounds so that each round reads its own.
        for (int round = 0; round < 2; ++round) {
            s.press();
            QVERIFY(!s.loader()->loaded());
            QCOMPARE(s.noticeText(), ModuleLoader::loadFailedText());
            QCOMPARE(s.noticeColor(), quint32(0xCC0000));
            QVERIFY(!s.menu()->nowlodingmc()->isShown());
            QCOMPARE(s.menu()->dame, 0);
            s.closeNotices();
        }
        if (content == QLatin1String("version")) {
            // Refused from its metadata: none of its code ever ran.
            QCOMPARE(s.loader()->lastError(), QStringLiteral("module of another version"));
            // The module would run inside this process, so a mark set even by its static
            // initialisers, before any call to it, would be seen here.
            QVERIFY(!qEnvironmentVariableIsSet("KADEN_WRONG_VERSION_MODULE_RAN"));
            QVERIFY(!mapped(file));
        }
        QTest::mouseClick(s.client->window()->findChild<QPushButton*>(QStringLiteral("hyouzibutton")), Qt::LeftButton);
        QCOMPARE(s.menu()->state(), MainMenuScreen::State::go);
    }

    // Makes pictures to look at, one wide and one tall, and compares nothing in them. The steps
    // after each resize let the layout follow before the window is grabbed.
    void screenshots() {
        Module s;
        seedPending(s.server, 45);
        QVERIFY(s.login(QStringLiteral("lumo"), QStringLiteral("lumo")));
        s.client->window()->resize(1280, 800);
        QVERIFY(s.openList());
        s.client->step(2);
        grabPng(s.client->window(), QStringLiteral("confirm-list-1280x800"));
        s.client->window()->resize(800, 1280);
        s.client->step(2);
        grabPng(s.client->window(), QStringLiteral("confirm-list-800x1280"));
        s.leave();
    }
};

// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(ConfirmationModuleTest)
#include "ConfirmationModuleTest.moc"

// The window on the screen it opens on, as the window system gives that
// screen (ctest runs this once per screen: an 800x1280 tablet, a desktop,
// a short 1024x540 one, 1.5x scaling and 144 dpi): it uses the screen's
// free area where the default size does not fit, a remembered size that
// fits still wins, and the balance screen's twelve month rows and its
// buttons are each whole in sight, scrolled to where the window is too low
// for them, never squeezed over each other.
#include "Session.h"

#include "balance/BalanceScreen.h"
#include "balance/BalanceView.h"
#include "shell/MainWindowView.h"
#include "shell/WindowPlacement.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace kaden;
using namespace kaden::test;

namespace {

QString screenTag() {
    const QString name = QGuiApplication::primaryScreen()->name();
    return name.isEmpty() ? QStringLiteral("default") : name;
}

QRect available() {
    return QGuiApplication::primaryScreen()->availableGeometry();
}

bool holdsDefault() {
    return available().width() >= WindowPlacement::kDefault.width() &&
           available().height() >= WindowPlacement::kDefault.height();
}

QString where(const QWidget* w) {
    const QRect g(w->mapTo(w->window(), QPoint()), w->size());
    return QStringLiteral("%1 at %2,%3 %4x%5")
        .arg(w->objectName())
        .arg(g.x())
        .arg(g.y())
        .arg(g.width())
        .arg(g.height());
}

// The part of a widget that shows: its rect cut by every widget it lies in.
QRect shownPart(const QWidget* w) {
    QRect r(w->mapTo(w->window(), QPoint()), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        r &= QRect(p->mapTo(p->window(), QPoint()), p->size());
    return r;
}

// Brought into sight as the clerk would scroll to it, then whole in sight.
QStringList reachable(QWidget* w) {
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(p->parentWidget()); area && area->viewport() == p) {
            area->ensureWidgetVisible(w, 0, 0);
            break;
        }
    QCoreApplication::processEvents();
    const QRect whole(w->mapTo(w->window(), QPoint()), w->size());
    if (shownPart(w) != whole)
        return {QStringLiteral("cut off (%1 of it shows): ")
                    .arg(QStringLiteral("%1x%2").arg(shownPart(w).width()).arg(shownPart(w).height())) +
                where(w)};
    return {};
}

} // namespace

class ScreenFitTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        qInfo("screen %s: %dx%d free, %.2f device pixels per pixel, %.0f dpi", qPrintable(screenTag()),
              available().width(), available().height(), QGuiApplication::primaryScreen()->devicePixelRatio(),
              QGuiApplication::primaryScreen()->logicalDotsPerInch());
    }

    // A first start: the default size where the screen holds it, else the
    // whole free area; then a size the clerk left that fits is taken again.
    void windowUsesItsScreen() {
        TestHome home;
        const QString memory = home.file(QStringLiteral("kaden/window.ini"));
        AppEnvironment env;
        env.homeDir = home.path();
        env.runTicker = false;
        App app(std::move(env));
        QRect left;
        {
            MainWindowView w(&app);
            placeWindow(&w, memory);
            w.show();
            QVERIFY(QTest::qWaitForWindowExposed(&w));
            const QRect frame = w.frameGeometry();
            QVERIFY2(available().contains(frame), "opens off the free area");
            if (holdsDefault()) {
                QVERIFY(!w.isMaximized());
                QCOMPARE(w.size(), WindowPlacement::kDefault);
            } else {
                QVERIFY2(w.isMaximized(), "does not use the whole screen");
                QCOMPARE(frame, available());
            }
            grabPng(&w, QStringLiteral("screen-fit-%1-first-start").arg(screenTag()));
            // Left as it opened, it opens so again.
            QVERIFY(rememberWindow(&w, memory));
            {
                MainWindowView next(&app);
                placeWindow(&next, memory);
                next.show();
                QVERIFY(QTest::qWaitForWindowExposed(&next));
                QCOMPARE(next.isMaximized(), !holdsDefault());
                QCOMPARE(next.frameGeometry(), frame);
            }
            // The clerk makes it a little smaller and moves it.
            w.showNormal();
            const QSize size = (available().size() - QSize(60, 80)).expandedTo(w.minimumSize());
            w.resize(size.boundedTo(available().size() - QSize(20, 20)));
            w.move(available().topLeft() + QPoint(10, 10));
            QCoreApplication::processEvents();
            left = QRect(w.pos(), w.size());
            QVERIFY(rememberWindow(&w, memory));
        }
        MainWindowView again(&app);
        placeWindow(&again, memory);
        again.show();
        QVERIFY(QTest::qWaitForWindowExposed(&again));
        QVERIFY2(!again.isMaximized(), "a remembered size that fits is not taken");
        QCOMPARE(QRect(again.pos(), again.size()), left);
    }

    // The balance of a year with all twelve months, in the window as placed
    // on this screen.
    void balanceRowsAndButtonsInSight() {
        Session s;
        s.start();
        MainWindowView* window = s.client->window();
        placeWindow(window, s.home.file(QStringLiteral("kaden/window.ini")));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(s.login(QStringLiteral("lumo"), QStringLiteral("lumo")));
        clickButton(window, QStringLiteral("zandakabutton"));
        QVERIFY(s.client->stepUntil([&] {
            auto* b = s.screen<BalanceScreen>(QStringLiteral("seikyumc"));
            return b && b->state() == BalanceScreen::State::stop &&
                   s.view<BalanceView>(QStringLiteral("seikyumc"));
        }));
        s.client->step(3);
        auto* view = s.view<BalanceView>(QStringLiteral("seikyumc"));
        QVERIFY(view->isVisible());
        grabPng(window, QStringLiteral("screen-fit-%1-balance").arg(screenTag()));

        QStringList faults;
        QList<QWidget*> rows;
        for (int n = 1; n <= BalanceScreen::kMonths; ++n) {
            auto* row = view->findChild<QWidget*>(QStringLiteral("var%1").arg(n));
            QVERIFY(row);
            rows << row;
            if (row->height() + 1 < row->minimumSizeHint().height())
                faults << QStringLiteral("row squeezed to %1 of %2 px: ")
                                  .arg(row->height())
                                  .arg(row->minimumSizeHint().height()) +
                              where(row);
            if (n > 1 && rows.at(n - 2)->geometry().intersects(row->geometry()))
                faults << QStringLiteral("rows overlap: ") + where(rows.at(n - 2)) + QStringLiteral(" and ") +
                              where(row);
        }
        QList<QPushButton*> buttons;
        for (QWidget* row : rows)
            buttons << row->findChild<QPushButton*>(QStringLiteral("meisaibutton"));
        buttons << view->findChild<QPushButton*>(QStringLiteral("syoributton"))
                << view->findChild<QPushButton*>(QStringLiteral("owaributton"));
        for (QPushButton* b : buttons) {
            QVERIFY(b);
            if (b->height() + 1 < b->minimumSizeHint().height() ||
                b->width() + 1 < b->minimumSizeHint().width())
                faults << QStringLiteral("button squeezed below %1x%2: ")
                                  .arg(b->minimumSizeHint().width())
                                  .arg(b->minimumSizeHint().height()) +
                              where(b);
            faults << reachable(b);
        }
        // Nothing on this screen asks to be scrolled sideways.
        for (QScrollArea* a : view->findChildren<QScrollArea*>())
            if (a->isVisible() && a->horizontalScrollBar()->isVisible())
                faults << QStringLiteral("scrolls sideways: ") + where(a);
        grabPng(window, QStringLiteral("screen-fit-%1-balance-scrolled").arg(screenTag()));
        for (const QString& f : faults)
            qWarning("%s", qPrintable(f));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(ScreenFitTest)
#include "ScreenFitTest.moc"

// Where the window opens: within the screen's free area, at the size and
// place it was left on that screen where they still fit, remembered in a
// small local file that a damaged copy cannot upset.
#include "TestSupport.h"

#include "shell/MainWindowView.h"
#include "shell/WindowPlacement.h"

#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QScreen>
#include <QTest>

using namespace kaden;
using namespace kaden::test;

using Remembered = std::optional<QRect>;
// QTest::addColumn and QFETCH carry values through Qt's meta-type system, so the optional has to
// be declared to it before a table can hold one.
Q_DECLARE_METATYPE(Remembered)

class WindowPlacementTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs this with place() by the _data suffix and runs place() once for each row. The
    // values of a row are streamed in the order of the columns above.
    void place_data() {
        QTest::addColumn<QRect>("available");
        QTest::addColumn<Remembered>("remembered");
        QTest::addColumn<QRect>("placed");
        QTest::addColumn<bool>("maximized");
        const QRect desktop(0, 0, 1920, 1040);
        // A tablet upright, its task bar at the bottom.
        const QRect tablet(0, 0, 800, 1232);
        // With nothing remembered, the default size is centred: (1920 - 1280) / 2 = 320 and (1040
        // - 800) / 2 = 120.
        QTest::newRow("desktop, first start") << desktop << Remembered() << QRect(320, 120, 1280, 800) << false;
        QTest::newRow("tablet, first start: the whole free area") << tablet << Remembered() << tablet << true;
        // One short side is enough. 1366 is wide enough for 1280, but 728 is less than 800, so the
        // window takes the whole area.
        QTest::newRow("laptop lower than the default")
            << QRect(0, 0, 1366, 728) << Remembered() << QRect(0, 0, 1366, 728) << true;
        // The boundary case: a default that fits with nothing to spare counts as fitting and is
        // not maximized, though it covers the whole area.
        QTest::newRow("exactly the default") << QRect(0, 0, 1280, 800) << Remembered() << QRect(0, 0, 1280, 800)
                                             << false;
        QTest::newRow("remembered and fitting")
            << desktop << Remembered(QRect(100, 50, 1500, 900)) << QRect(100, 50, 1500, 900) << false;
        // Full width alone does not make it maximized; the height of 900 leaves part of the 1232
        // free.
        QTest::newRow("remembered on the tablet, fitting")
            << tablet << Remembered(QRect(0, 100, 800, 900)) << QRect(0, 100, 800, 900) << false;
        // No maximized state is passed in with the rectangle: one equal to the free area is what
        // brings it back.
        QTest::newRow("remembered as the whole free area")
            << desktop << Remembered(desktop) << desktop << true;
        // The rectangle spans x from -1800 to -520, wholly outside this screen, so it is dropped
        // and the centred default used, not shifted into view.
        QTest::newRow("remembered on a screen left of this one")
            << desktop << Remembered(QRect(-1800, 50, 1280, 800)) << QRect(320, 120, 1280, 800) << false;
        // Neither the remembered width of 1280 nor the equal default width fits in 800, so the
        // fallback ends at the whole free area.
        QTest::newRow("remembered larger than the tablet")
            << tablet << Remembered(QRect(0, 0, 1280, 800)) << tablet << true;
        // This one lies well inside the desktop and is still refused, for its size alone.
        QTest::newRow("remembered smaller than the minimum")
            << desktop << Remembered(QRect(10, 10, 300, 200)) << QRect(320, 120, 1280, 800) << false;
        // Centring counts from the screen's own origin: 1920 + (1280 - 1280) / 2 = 1920 across and
        // (1024 - 800) / 2 = 112 down.
        QTest::newRow("a second screen to the right")
            << QRect(1920, 0, 1280, 1024) << Remembered() << QRect(1920, 112, 1280, 800) << false;
        QTest::newRow("a second tablet screen below")
            << QRect(0, 1080, 800, 1280) << Remembered() << QRect(0, 1080, 800, 1280) << true;
        // The free area wins over the minimum size; holding to the minimum would push the window
        // off the screen.
        QTest::newRow("screen smaller than the minimum")
            << QRect(0, 0, 600, 400) << Remembered() << QRect(0, 0, 600, 400) << true;
    }
    void place() {
        QFETCH(QRect, available);
        QFETCH(Remembered, remembered);
        QFETCH(QRect, placed);
        QFETCH(bool, maximized);
        const WindowPlacement p = WindowPlacement::place(available, remembered);
        QCOMPARE(p.geometry, placed);
        QCOMPARE(p.maximized, maximized);
        // Holds for every row, whatever its expected values say. QRect::contains counts the edges
        // as inside, so a window filling the area passes.
        QVERIFY(available.contains(p.geometry));
    }

    // Remembered per screen across runs; a damaged file is read past.
    void memory() {
        TestHome home;
        const QString file = home.file(QStringLiteral("kaden/window.ini"));
        {
            WindowMemory m(file);
            QVERIFY(!m.recall(QStringLiteral("HDMI-1 1920x1080")));
            QVERIFY(m.remember(QStringLiteral("HDMI-1 1920x1080"), QRect(10, 20, 1300, 900)));
            QVERIFY(m.remember(QStringLiteral("DSI-1 800x1280"), QRect(0, 0, 800, 1200)));
        }
        // A second object on the same path, made after the first is gone, shows that the values
        // came back from the file and not from memory.
        WindowMemory again(file);
        QCOMPARE(again.recall(QStringLiteral("HDMI-1 1920x1080")), Remembered(QRect(10, 20, 1300, 900)));
        QCOMPARE(again.recall(QStringLiteral("DSI-1 800x1280")), Remembered(QRect(0, 0, 800, 1200)));

        QFile f(file);
        // WriteOnly empties the file, so the two screens remembered above are gone and the damaged
        // text stands alone.
        QVERIFY(f.open(QIODevice::WriteOnly));
        // In turn: words for numbers, a negative width, three numbers instead of four, an empty
        // line, one good line, and 9000 bytes with no line end.
        f.write("x,y,1,2 A\n10,20,-5,900 B\n1,2,3 C\n\n5,6,700,500 D 800x600\n" + QByteArray(9000, 'z'));
        f.close();
        WindowMemory damaged(file);
        QVERIFY(!damaged.recall(QStringLiteral("A")));
        QVERIFY(!damaged.recall(QStringLiteral("B")));
        QVERIFY(!damaged.recall(QStringLiteral("C")));
        // The good line comes after the bad ones, so reading must go on past them. Its name holds
        // a space, so the name is the whole rest of the line.
        QCOMPARE(damaged.recall(QStringLiteral("D 800x600")), Remembered(QRect(5, 6, 700, 500)));
    }

    // The real window on this screen: within its free area, and back where
    // it was left at the next start.
    void windowOnItsScreen() {
        TestHome home;
        const QString file = home.file(QStringLiteral("kaden/window.ini"));
        AppEnvironment env;
        env.homeDir = home.path();
        env.runTicker = false;
        App app(std::move(env));
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        {
            MainWindowView w(&app);
            placeWindow(&w, file);
            QVERIFY2(available.contains(QRect(w.pos(), w.size())), "opens off the screen");
            // boundedTo takes the smaller of each side, so on a screen below the minimum the
            // window's own minimum shrinks with it.
            QCOMPARE(w.minimumSize(), WindowPlacement::kMinimum.boundedTo(available.size()));
            // Taking off 40 and 60 and moving by 20 and 30 leaves equal margins, inside the free
            // area. The result must not fall below the minimum size, or resize() would enlarge it
            // and the last comparison would fail.
            w.resize(available.width() - 40, available.height() - 60);
            w.move(available.topLeft() + QPoint(20, 30));
            QVERIFY(rememberWindow(&w, file));
        }
        MainWindowView w(&app);
        placeWindow(&w, file);
        QCOMPARE(QRect(w.pos(), w.size()), QRect(available.topLeft() + QPoint(20, 30),
                                                 QSize(available.width() - 40, available.height() - 60)));
    }

    // The window carries the icon the packages install for its desktop entry.
    void windowIcon() {
        TestHome home;
        AppEnvironment env;
        env.homeDir = home.path();
        env.runTicker = false;
        App app(std::move(env));
        MainWindowView w(&app);
        const QIcon icon = w.windowIcon();
        QVERIFY(!icon.isNull());
        const QImage installed = QImage(QStringLiteral(KADEN_INSTALLED_ICON)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Checked before the comparison, since a file that did not load gives a null image of size
        // 0x0, and two null images compare equal.
        QVERIFY(!installed.isNull());
        // Both sides are brought to one pixel format first, because QImage equality looks at the
        // format as well as the pixels.
        QCOMPARE(icon.pixmap(installed.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied), installed);
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "WindowPlacementTest.moc"

// The shadow under floating cards: it follows its card's place, size,
// visibility and stacking, takes no clicks, and paints only around the card.
#include "app/SoftShadow.h"

#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace kaden;

class SoftShadowTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void followsItsCard();
    void clicksGoThrough();
    void darkensTowardsTheCard();
};

void SoftShadowTest::followsItsCard() {
    QWidget screen;
    screen.resize(600, 400);
    auto* other = new QWidget(&screen);
    auto* card = new QWidget(&screen);
    card->setGeometry(100, 80, 200, 120);
    SoftShadow* shadow = SoftShadow::attach(card, 12, QPoint(0, 4), QColor(0, 0, 0, 90), 10);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    // The card's rect moved by the offset, grown by the blur on each side.
    QCOMPARE(shadow->geometry(), QRect(88, 72, 224, 144));
    QVERIFY(shadow->isVisible());

    card->setGeometry(30, 40, 300, 50);
    QCOMPARE(shadow->geometry(), QRect(18, 32, 324, 74));
    card->hide();
    QVERIFY(!shadow->isVisible());
    card->show();
    QVERIFY(shadow->isVisible());

    // Right under its card, whatever is raised: over the others, under the card.
    other->raise();
    card->raise();
    const QObjectList order = screen.children();
    QCOMPARE(order.indexOf(shadow) + 1, order.indexOf(card));
    QVERIFY(order.indexOf(other) < order.indexOf(shadow));
    QCOMPARE(shadow->focusPolicy(), Qt::NoFocus);

    delete card;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(screen.findChildren<SoftShadow*>().isEmpty());
}

void SoftShadowTest::clicksGoThrough() {
    QWidget screen;
    screen.resize(600, 400);
    auto* below = new QPushButton(QStringLiteral("下"), &screen);
    below->setGeometry(0, 0, 600, 400);
    auto* card = new QWidget(&screen);
    card->setGeometry(100, 80, 200, 120);
    SoftShadow::attach(card, 12, QPoint(0, 4), QColor(0, 0, 0, 90), 10);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    QSignalSpy clicked(below, &QPushButton::clicked);
    // In the shadow's margin, outside the card, as the window system delivers it.
    QTest::mouseClick(screen.windowHandle(), Qt::LeftButton, {}, QPoint(95, 150));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(screen.childAt(95, 150), below);
}

void SoftShadowTest::darkensTowardsTheCard() {
    QWidget screen;
    screen.resize(400, 300);
    screen.setStyleSheet(QStringLiteral("background: white"));
    auto* card = new QWidget(&screen);
    card->setGeometry(100, 100, 200, 100);
    card->setStyleSheet(QStringLiteral("background: white"));
    card->setAutoFillBackground(true);
    SoftShadow::attach(card, 16, QPoint(0, 0), QColor(0, 0, 0, 110), 0);
    screen.show();
    QVERIFY(QTest::qWaitForWindowExposed(&screen));
    const QImage shot = screen.grab().toImage();
    auto grey = [&](int x, int y) { return qGray(shot.pixel(x, y)); };
    // Left of the card's middle: white far off, darker nearer, darkest at the edge.
    QCOMPARE(grey(60, 150), 255);
    QVERIFY2(grey(86, 150) < 255, qPrintable(QString::number(grey(86, 150))));
    QVERIFY(grey(98, 150) < grey(90, 150));
    QVERIFY(grey(90, 150) < grey(86, 150));
    // Not black: a shadow, not a frame.
    QVERIFY(grey(98, 150) > 150);
    // The card itself stays as it is.
    QCOMPARE(grey(200, 150), 255);
}

QTEST_MAIN(SoftShadowTest)
#include "SoftShadowTest.moc"

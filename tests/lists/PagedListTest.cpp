// The paged list on its own: paging through blocks that a small in-memory
// owner hands back, counting the block reads each move asks for.
#include "app/PagedList.h"

#include <QSignalSpy>
#include <QTest>

using kaden::PagedList;
using Button = PagedList::Button;
using Next = PagedList::Next;
using Previous = PagedList::Previous;

namespace {

// Plays the list screen: answers a block re-read with the block at `mainbase`
// of `records` matches, as the server's list read does.
struct Owner {
    // Held by value, with its signal connected to a lambda that points at this Owner, so an Owner
    // has to stay where it was built.
    PagedList list;
    int records = 0;
    bool blocked = true; // false: one reply holds everything, maintotal stays 0
    // Counts only the reads the list asks for. The first block, answered by the constructor, is
    // not included.
    int reads = 0;

    Owner(int pageSize, int recordCount, bool inBlocks)
        : list(pageSize), records(recordCount), blocked(inBlocks) {
        // The connection has no receiver object, so the lambda runs directly inside the emit. By
        // the time press() returns, the new block has been taken and a test can check the list at
        // once.
        QObject::connect(&list, &PagedList::blockReadWanted, [this] {
            ++reads;
            answer(false);
        });
        answer(true);
    }
    void answer(bool first) {
        // The last block may be short: 150 records at mainbase 120 give min(60, 30) = 30. The list
        // must have moved mainbase before it asks for the read, because the answer is cut from
        // there.
        const int blockTotal = blocked ? qMin(list.mainkankaku, records - list.mainbase) : records;
        const int all = blocked ? records : 0;
        // The two calls differ in what happens to the page: the first read starts again at page 1,
        // a re-read keeps the page the list is on.
        if (first)
            list.takeFirstBlock(blockTotal, all);
        else
            list.takeBlock(blockTotal, all);
    }
    // Asks row by row instead of subtracting totals, so it checks rowEmpty() as well. With 40
    // records, page 3 counts 8 of its 16 rows.
    int shownRows() const {
        int c = 0;
        for (int n = 1; n <= list.kankaku; ++n)
            c += list.rowEmpty(n) ? 0 : 1;
        return c;
    }
};

// A word other than the first three falls through to skipToStart. "start" relies on that, so a
// misspelt move in a table would act as "start".
Button buttonOf(const QString& word) {
    if (word == QLatin1String("next")) return Button::tugibutton;
    if (word == QLatin1String("end")) return Button::skipToEnd;
    if (word == QLatin1String("prev")) return Button::maebotton;
    return Button::skipToStart;
}

} // namespace

class PagedListTest : public QObject {
    Q_OBJECT
private slots:
    void paging_data();
    void paging();
    void blockReadAsksOnlyAtBoundaries();
    void pressesIgnoredWhileBusyOrNotOffered_data();
    void pressesIgnoredWhileBusyOrNotOffered();
    void firstReadResetsPageAndKeepsItOnReread();
};

// Each row gives the starting data, the moves to press one after another, and the state expected
// after the last one. Rows sharing a record count extend each other's moves, so a failing step can
// be located by comparing them.
void PagedListTest::paging_data() {
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("blocked");
    QTest::addColumn<QString>("moves");
    // Block reads caused by the moves alone; paging inside a block must leave this at 0.
    QTest::addColumn<int>("reads");
    QTest::addColumn<int>("mainbase");
    QTest::addColumn<int>("kihon");
    QTest::addColumn<int>("firstOrdinal");
    QTest::addColumn<int>("shown");
    // nextOnly means that the next page is the last one of the whole list, so skipping to the end
    // would add nothing. max offers both moves, and hidden marks the last page.
    QTest::addColumn<Next>("next");
    // The mirror of next: hidden on the first page, previousOnly on the second, min from the third
    // on. Pages count over the whole list, so the first page of block 2 has min although its kihon
    // is 0.
    QTest::addColumn<Previous>("previous");

    // 40 records in one block, pages of 16.
    QTest::newRow("40: page 1") << 16 << 40 << true << "" << 0 << 0 << 0 << 1 << 16 << Next::max
                                << Previous::hidden;
    QTest::newRow("40: page 2") << 16 << 40 << true << "next" << 0 << 0 << 16 << 17 << 16 << Next::nextOnly
                                << Previous::previousOnly;
    QTest::newRow("40: page 3, rows 9-16 empty")
        << 16 << 40 << true << "next,next" << 0 << 0 << 32 << 33 << 8 << Next::hidden << Previous::min;
    QTest::newRow("40: back to page 2") << 16 << 40 << true << "next,next,prev" << 0 << 0 << 16 << 17 << 16
                                        << Next::nextOnly << Previous::previousOnly;
    QTest::newRow("40: skip to end") << 16 << 40 << true << "end" << 0 << 0 << 32 << 33 << 8 << Next::hidden
                                     << Previous::min;
    QTest::newRow("40: skip to start inside the block")
        << 16 << 40 << true << "next,next,start" << 0 << 0 << 0 << 1 << 16 << Next::max << Previous::hidden;

    // 150 records over three blocks of 60.
    QTest::newRow("150: last page of block 1")
        << 16 << 150 << true << "next,next,next" << 0 << 0 << 48 << 49 << 12 << Next::max << Previous::min;
    // Block 1 holds 60 records, and its fourth page starts at kihon 48 with 12 rows. The next
    // start, 64, lies outside the block, so mainbase moves to 60 and kihon returns to 0.
    QTest::newRow("150: next crosses into block 2") << 16 << 150 << true << "next,next,next,next" << 1 << 60
                                                    << 0 << 61 << 16 << Next::max << Previous::min;
    QTest::newRow("150: previous crosses back to 49-60")
        << 16 << 150 << true << "next,next,next,next,prev" << 2 << 0 << 48 << 49 << 12 << Next::max
        << Previous::min;
    // Skipping to the end across blocks stops at the first page of the last block, not at the last
    // page of the list. Block 3 has 30 records, so 137-150 are still to come and next stays
    // available.
    QTest::newRow("150: skip to end opens block 3 at its first page")
        << 16 << 150 << true << "end" << 1 << 120 << 0 << 121 << 16 << Next::nextOnly << Previous::min;
    QTest::newRow("150: then next shows 137-150")
        << 16 << 150 << true << "end,next" << 1 << 120 << 16 << 137 << 14 << Next::hidden << Previous::min;
    // Going back across a boundary opens the last page of the earlier block. Its kihon is 48, so
    // row 1 is 60 + 49 = 109 and 12 rows are left up to 120.
    QTest::newRow("150: previous from block 3 lands on the last page of block 2")
        << 16 << 150 << true << "end,prev" << 2 << 60 << 48 << 109 << 12 << Next::max << Previous::min;
    QTest::newRow("150: skip to start from block 2")
        << 16 << 150 << true << "next,next,next,next,next,start" << 2 << 0 << 0 << 1 << 16 << Next::max
        << Previous::hidden;
    QTest::newRow("150: skip to start from block 3")
        << 16 << 150 << true << "end,next,start" << 2 << 0 << 0 << 1 << 16 << Next::max << Previous::hidden;

    // 120 records: two whole blocks, so the last block starts at 60, not 120.
    QTest::newRow("120: skip to end opens block 2")
        << 16 << 120 << true << "end" << 1 << 60 << 0 << 61 << 16 << Next::max << Previous::min;
    // The first press changes the block and costs a read. The second finds the last block already
    // open and only moves to its last page, so the count stays at 1.
    QTest::newRow("120: skip to end twice reaches 109-120")
        << 16 << 120 << true << "end,end" << 1 << 60 << 48 << 109 << 12 << Next::hidden << Previous::min;
    QTest::newRow("120: the page before the last of the last block is next only")
        << 16 << 120 << true << "end,next,next" << 1 << 60 << 32 << 93 << 16 << Next::nextOnly << Previous::min;
    // 48 records, three pages: the second page's next page is the last.
    QTest::newRow("48: page 2 is next only") << 16 << 48 << true << "next" << 0 << 0 << 16 << 17 << 16
                                             << Next::nextOnly << Previous::previousOnly;

    // Exactly one page.
    QTest::newRow("16: no control") << 16 << 16 << true << "" << 0 << 0 << 0 << 1 << 16 << Next::hidden
                                    << Previous::hidden;
    QTest::newRow("17: next only") << 16 << 17 << true << "" << 0 << 0 << 0 << 1 << 16 << Next::nextOnly
                                   << Previous::hidden;
    QTest::newRow("61: block 2 holds one record")
        << 16 << 61 << true << "end" << 1 << 60 << 0 << 61 << 1 << Next::hidden << Previous::min;

    // One reply with everything, pages of 20 (maintotal stays 0).
    QTest::newRow("45 in one reply: page 1")
        << 20 << 45 << false << "" << 0 << 0 << 0 << 1 << 20 << Next::max << Previous::hidden;
    QTest::newRow("45 in one reply: page 2") << 20 << 45 << false << "next" << 0 << 0 << 20 << 21 << 20
                                             << Next::nextOnly << Previous::previousOnly;
    QTest::newRow("45 in one reply: page 3")
        << 20 << 45 << false << "next,next" << 0 << 0 << 40 << 41 << 5 << Next::hidden << Previous::min;
    // With a single reply the step at 60 does not exist. The last page starts at 64, the largest
    // multiple of 16 below 70, and no read is asked for.
    QTest::newRow("70 in one reply, pages of 16: skip to end")
        << 16 << 70 << false << "end" << 0 << 0 << 64 << 65 << 6 << Next::hidden << Previous::min;
}

void PagedListTest::paging() {
    QFETCH(int, pageSize);
    QFETCH(int, records);
    QFETCH(bool, blocked);
    QFETCH(QString, moves);

    Owner o(pageSize, records, blocked);
    // Attached after the Owner has taken its first block, so it counts what the presses cause and
    // nothing from the opening.
    QSignalSpy redisplays(&o.list, &PagedList::redisplayWanted);
    int pressed = 0;
    for (const QString& m : moves.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // A move that the list ignores fails here and names itself. Otherwise a wrong table row
        // could pass with fewer moves than it lists.
        QVERIFY2(o.list.press(buttonOf(m)) != PagedList::Move::ignored, qPrintable(m));
        ++pressed;
    }

    QTEST(o.reads, "reads");
    // An accepted press leads either to one block read or to one redisplay, not both.
    // "next,next,next,next,prev" has 2 reads and so 3 redisplays for 5 presses.
    QCOMPARE(o.reads + redisplays.count(), pressed);
    QTEST(o.list.mainbase, "mainbase");
    QTEST(o.list.kihon, "kihon");
    QTEST(o.list.ordinal(o.list.recordOfRow(1)), "firstOrdinal");
    QTEST(o.shownRows(), "shown");
    QTEST(o.list.next(), "next");
    QTEST(o.list.previous(), "previous");
}

void PagedListTest::blockReadAsksOnlyAtBoundaries() {
    // Walking 150 records end to end with next asks for exactly the two
    // further blocks and shows every ordinal once, in order.
    Owner o(16, 150, true);
    QList<int> seen;
    // Notes the ordinals of the filled rows on the current page. It has to run once before the
    // first press, or the first 16 would be missing.
    auto collect = [&] {
        for (int n = 1; n <= o.list.kankaku; ++n)
            if (!o.list.rowEmpty(n)) seen << o.list.ordinal(o.list.recordOfRow(n));
    };
    collect();
    while (o.list.next() != Next::hidden) {
        o.list.press(Button::tugibutton);
        collect();
    }
    // The walk covers 4 + 4 + 2 = 10 pages in 9 presses. Only the two that leave a block ask for a
    // read.
    QCOMPARE(o.reads, 2);
    QCOMPARE(seen.size(), 150);
    for (int k = 0; k < seen.size(); ++k)
        QCOMPARE(seen.at(k), k + 1);
}

// The busy cases use presses that would be offered otherwise, so being busy is the only reason to
// ignore them. The others are not busy but press a control that the page does not show: on page 2,
// for instance, previous is offered but skip to start is not.
void PagedListTest::pressesIgnoredWhileBusyOrNotOffered_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<QString>("press");

    QTest::newRow("busy: next") << "" << true << "next";
    QTest::newRow("busy: skip to end") << "" << true << "end";
    QTest::newRow("busy: previous") << "next" << true << "prev";
    QTest::newRow("previous on the first page") << "" << false << "prev";
    QTest::newRow("skip to start on page 2") << "next" << false << "start";
    QTest::newRow("skip to end in next-only") << "end" << false << "end";
    QTest::newRow("next on the last page") << "end,next" << false << "next";
}

void PagedListTest::pressesIgnoredWhileBusyOrNotOffered() {
    QFETCH(QString, before);
    QFETCH(bool, busy);
    QFETCH(QString, press);

    Owner o(16, 150, true);
    for (const QString& m : before.split(QLatin1Char(','), Qt::SkipEmptyParts))
        o.list.press(buttonOf(m));
    bool dame = busy;
    // Installed only after the moves in "before" are done. A busy list would ignore those too, and
    // the press would be tried on the wrong page.
    o.list.setBusyCheck([&] { return dame; });
    const int reads = o.reads;
    const int kihon = o.list.kihon;
    const int mainbase = o.list.mainbase;
    QSignalSpy redisplays(&o.list, &PagedList::redisplayWanted);

    // The return value alone would not be enough. The checks that follow make sure an ignored
    // press has not moved the page, started a read or asked for a redisplay.
    QCOMPARE(o.list.press(buttonOf(press)), PagedList::Move::ignored);
    QCOMPARE(o.reads, reads);
    QCOMPARE(redisplays.count(), 0);
    QCOMPARE(o.list.kihon, kihon);
    QCOMPARE(o.list.mainbase, mainbase);
}

void PagedListTest::firstReadResetsPageAndKeepsItOnReread() {
    PagedList list(16);
    list.takeFirstBlock(60, 150);
    list.press(Button::tugibutton);
    list.press(Button::tugibutton);
    QCOMPARE(list.kihon, 32);
    // A child screen's return reads the same block again: the page stays.
    list.takeBlock(60, 150);
    QCOMPARE(list.kihon, 32);
    // The last page start comes from the total of the block: 60 records in pages of 16 start at 0,
    // 16, 32 and 48.
    QCOMPARE(list.kihonmax, 48);
    // A re-read that finds fewer records recomputes the last page start.
    list.takeBlock(20, 20);
    QCOMPARE(list.kihonmax, 16);
    // A new search starts at the first page.
    list.takeFirstBlock(40, 40);
    QCOMPARE(list.kihon, 0);
    QCOMPARE(list.kihonmax, 32);
    // After a reset the page size is the 16 given to the constructor and the block size is 60,
    // while the total is cleared.
    list.reset();
    QCOMPARE(list.kankaku, 16);
    QCOMPARE(list.mainkankaku, 60);
    QCOMPARE(list.total, 0);
}

QTEST_GUILESS_MAIN(PagedListTest)
#include "PagedListTest.moc"

/*
 * Keeps two offsets: kihon, the page within the block held, and mainbase, that block within all
 * matches. press() checks that a button is offered, lets apply() move the offsets, then signals
 * whether a redisplay is enough or a block must be read. After a read the owner calls takeBlock(),
 * which the next state of the controls depends on.
 */
#include "PagedList.h"

namespace kaden {

PagedList::PagedList(int pageSize, int blockSize, QObject* parent)
    : QObject(parent), m_pageSize(pageSize), m_blockSize(blockSize) {
    reset();
}

void PagedList::reset() {
    kihon = 0;
    kankaku = m_pageSize;
    kihonmax = 0;
    total = 0;
    mainbase = 0;
    mainkankaku = m_blockSize;
    maintotal = 0;
}

int PagedList::floorDiv(int a, int b) {
    int q = a / b;
    // C++ division rounds towards zero; this corrects it downwards, so -1 / 16 gives -1, not 0. b
    // must not be zero.
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

void PagedList::takeBlock(int blockTotal, int allTotal) {
    total = blockTotal;
    maintotal = allTotal;
    // The offset of the last page: 60 records in pages of 16 give 59 / 16 = 3, so 48. Subtracting
    // 1 keeps an exact multiple from adding an empty page: 32 records give 16, not 32.
    kihonmax = total < 1 ? 0 : floorDiv(total - 1, kankaku) * kankaku;
}

void PagedList::takeFirstBlock(int blockTotal, int allTotal) {
    takeBlock(blockTotal, allTotal);
    kihon = 0;
}

PagedList::Next PagedList::next() const {
    if (kihon + kankaku >= total && mainbase + mainkankaku >= maintotal) return Next::hidden;
    // Skipping is offered when more than one page follows, or another block does. With 40 records
    // in a single block and pages of 16, kihon 0 gives max and kihon 16 gives nextOnly.
    if (kihon < total - 2 * kankaku || mainbase + mainkankaku < maintotal) return Next::max;
    return Next::nextOnly;
}

PagedList::Previous PagedList::previous() const {
    if (kihon < kankaku && mainbase == 0) return Previous::hidden;
    if (kihon > kankaku || mainbase > 0) return Previous::min;
    return Previous::previousOnly;
}

bool PagedList::offers(Button b) const {
    switch (b) {
    case Button::tugibutton:
        return next() != Next::hidden;
    case Button::skipToEnd:
        return next() == Next::max;
    case Button::maebotton:
        return previous() != Previous::hidden;
    case Button::skipToStart:
        return previous() == Previous::min;
    }
    return false;
}

PagedList::Move PagedList::press(Button b) {
    if ((m_busy && m_busy()) || !offers(b)) return Move::ignored;
    // The offsets are already moved when the signal goes out, so a listener reads the new
    // position.
    const Move m = apply(b);
    if (m == Move::blockRead)
        emit blockReadWanted();
    else
        emit redisplayWanted();
    return m;
}

PagedList::Move PagedList::apply(Button b) {
    switch (b) {
    case Button::tugibutton:
        kihon += kankaku;
        if (kihon >= total && mainbase + mainkankaku < maintotal) {
            kihon = 0;
            mainbase += mainkankaku;
            return Move::blockRead;
        }
        return Move::redisplay;
    case Button::skipToEnd:
        kihon = kihonmax;
        if (mainbase + mainkankaku < maintotal) {
            // With 150 matches in blocks of 60, mainbase becomes 149 / 60 * 60 = 120.
            mainbase = floorDiv(maintotal - 1, mainkankaku) * mainkankaku;
            kihon = 0;
            return Move::blockRead;
        }
        return Move::redisplay;
    case Button::maebotton:
        kihon -= kankaku;
        if (kihon < 0 && mainbase > 0) {
            // the last page of the previous block
            kihon = floorDiv(mainkankaku - 1, kankaku) * kankaku;
            mainbase -= mainkankaku;
            return Move::blockRead;
        }
        return Move::redisplay;
    case Button::skipToStart:
        kihon = 0;
        if (mainbase > 0) {
            mainbase = 0;
            return Move::blockRead;
        }
        return Move::redisplay;
    }
    return Move::ignored;
}

} // namespace kaden

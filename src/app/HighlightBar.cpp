/*
 * Advances the pink row highlights one step per tick and keeps a list down to one running bar.
 * HighlightBars passes pointer events and ticks on to its bars; a row number outside 1 to count()
 * is ignored, so a list without rows needs no special case.
 */
#include "HighlightBar.h"

namespace kaden {

void HighlightBar::pointerEntered() {
    m_flag = true;
    m_step = play;
}

void HighlightBar::pointerLeft() {
    m_flag = false;
    m_step = 0;
}

// With the last step at 15 and the flag set, the step runs from 1 to 15 and then back to 1.
void HighlightBar::tick() {
    if (m_step == 0) return;
    if (m_step < m_last)
        ++m_step;
    else
        m_step = m_flag ? play : 0; // the once-per-cycle look at the flag
}

HighlightBars::HighlightBars(int rows, int lastStep) : m_lastStep(lastStep) {
    resize(rows);
}

void HighlightBars::resize(int rows) {
    m_bars.clear();
    for (int i = 0; i < rows; ++i)
        m_bars.append(HighlightBar(m_lastStep));
}

void HighlightBars::pointerEntered(int n) {
    if (n < 1 || n > count()) return;
    for (int i = 0; i < count(); ++i)
        if (i != n - 1 && m_bars[i].pinkbarwa()) m_bars[i].pointerLeft();
    m_bars[n - 1].pointerEntered();
}

void HighlightBars::pointerLeft(int n) {
    if (n >= 1 && n <= count()) m_bars[n - 1].pointerLeft();
}

void HighlightBars::stopAll() {
    for (HighlightBar& b : m_bars)
        b.pointerLeft();
}

void HighlightBars::tick() {
    for (HighlightBar& b : m_bars)
        b.tick();
}

int HighlightBars::animatingCount() const {
    int c = 0;
    for (const HighlightBar& b : m_bars)
        c += b.animating() ? 1 : 0;
    return c;
}

} // namespace kaden

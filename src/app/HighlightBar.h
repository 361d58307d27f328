#pragma once
#include "util/Export.h"
#include <QList>

namespace kaden {

// The highlight bar `pinkbarmc` of a row. It rests on step 0 (no highlight)
// while its flag `pinkbarwa` is 0; with the flag at 1 it plays from the step
// `play` to the last step and again, advancing one step per tick. At the end
// of each cycle it looks at the flag and stops by itself when it is 0.
class KADEN_EXPORT HighlightBar {
public:
    static constexpr int play = 1;
    static constexpr int defaultLastStep = 15;

    explicit HighlightBar(int lastStep = defaultLastStep) : m_last(lastStep < play ? play : lastStep) {}

    // The pointer came onto a button of the row.
    void pointerEntered();
    // The pointer left it: back to the first step at once.
    void pointerLeft();
    void tick();

    bool pinkbarwa() const { return m_flag; }
    bool animating() const { return m_step != 0; }
    int step() const { return m_step; }
    int lastStep() const { return m_last; }

private:
    int m_last;
    int m_step = 0;
    bool m_flag = false;
};

// The bars of one list: the pointer can be over one button only, so at most
// one bar animates, even when a leave event is lost on the way.
class KADEN_EXPORT HighlightBars {
public:
    explicit HighlightBars(int rows = 0, int lastStep = HighlightBar::defaultLastStep);

    void resize(int rows);
    int count() const { return int(m_bars.size()); }
    // Rows are numbered from 1, as their names var1, var2, ...
    const HighlightBar& bar(int n) const { return m_bars.at(n - 1); }

    void pointerEntered(int n);
    void pointerLeft(int n);
    void stopAll();
    void tick();
    int animatingCount() const;

private:
    int m_lastStep;
    QList<HighlightBar> m_bars;
};

} // namespace kaden

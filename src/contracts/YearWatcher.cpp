/*
 * Compares the two years once per cycle of ticks and reports a new application year, after reset()
 * has set the starting point and start() has woken the cycles.
 */
#include "YearWatcher.h"

namespace kaden {

YearWatcher::YearWatcher(App* app, Screen* parent, const Fields& form)
    : Screen(QStringLiteral("checkmc"), app, parent), m_form(form) {}

void YearWatcher::reset(const QString& year) {
    m_last = year;
    m_count = 0;
    close();
}

void YearWatcher::start() {
    setActive(true);
    m_tick = 0;
    setStateValue(int(State::cycle));
}

void YearWatcher::close() {
    setActive(false);
    setStateValue(int(State::idle));
}

void YearWatcher::tick() {
    if (state() != State::cycle) return;
    const Fields& f = m_form;
    const int at = m_tick++;
    if (at == 0) ++m_count;
    if (at == kCycleTicks - 2) {
        const QString snenw = f.value(QStringLiteral("snenw"));
        if (snenw != m_last && snenw.size() > 3) {
            if (f.value(QStringLiteral("hnitn")) != snenw) Q_EMIT applicationYearChanged(snenw);
            m_last = snenw;
        }
    }
    // This check comes one tick after the comparison, when the form may have followed. Closing
    // needs a count of at least 6, a year of four characters or more and equal years; otherwise
    // another cycle begins.
    if (at == kCycleTicks - 1) {
        const QString snenw = f.value(QStringLiteral("snenw"));
        if (m_count > 5 && snenw.size() > 3 && f.value(QStringLiteral("hnitn")) == snenw) {
            m_count = 0;
            close();
        } else {
            m_tick = 0;
        }
    }
}

} // namespace kaden

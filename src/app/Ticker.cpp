#include "Ticker.h"

namespace kaden {

Ticker::Ticker(QObject* parent) : QObject(parent) {
    m_timer.setInterval(1000 / kTicksPerSecond);
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Ticker::step);
}

void Ticker::start() { m_timer.start(); }
void Ticker::stop() { m_timer.stop(); }

void Ticker::step() {
    if (m_inStep || !m_step)
        return;
    m_inStep = true;
    ++m_steps;
    m_step();
    m_inStep = false;
}

void Ticker::requestStep() {
    if (!running() || m_extraPending)
        return;
    m_extraPending = true;
    // A posted call, not a zero timer: timers wait until every posted event
    // is through, work posted at low priority to fill the waits included.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_extraPending = false;
            step();
        },
        Qt::QueuedConnection);
}

} // namespace kaden

/*
 * Steps one notice through hidden, shown and closing by counting ticks. show() starts it over from
 * any phase, tick() drives both timed steps, and each change of phase emits changed(), so a view
 * can follow without polling.
 */
#include "NoticeBox.h"

#include <algorithm>

namespace kaden {

NoticeBox::NoticeBox(const QString& instanceName, Form form, QObject* parent)
    : QObject(parent), m_name(instanceName), m_form(form) {}

int NoticeBox::place(Form form, int requestedY) {
    switch (form) {
    // A click at y = 100 gives max(70, 120) = 120, which keeps the box off the top edge.
    case Form::click:
        return std::max(requestedY - 30, 120);
    case Form::passOver:
        return std::max(requestedY - 50, 100);
    case Form::loginTime:
        return std::clamp(requestedY - 50, 100, 500);
    }
    return requestedY;
}

void NoticeBox::show(const QString& text, quint32 rgb, int y) {
    m_text = text;
    m_color = rgb & 0xFFFFFF;
    m_y = place(m_form, y);
    m_phase = Phase::shown;
    m_ticks = 0;
    Q_EMIT changed();
}

void NoticeBox::tick() {
    if (m_phase == Phase::hidden)
        return;
    ++m_ticks;
    if (m_phase == Phase::shown) {
        // A click notice has no time limit and waits for pressOk().
        if (m_form != Form::click && m_ticks >= kShowTicks)
            startClosing();
    } else if (m_ticks >= kClosingTicks) {
        m_phase = Phase::hidden;
        m_y = kRestingY;
        Q_EMIT changed();
    }
}

void NoticeBox::pressOk() {
    if (m_phase == Phase::shown)
        startClosing();
}

void NoticeBox::pointerOnOk() {
    if (m_phase == Phase::shown && m_form != Form::click)
        startClosing();
}

void NoticeBox::startClosing() {
    m_phase = Phase::closing;
    m_ticks = 0;
    Q_EMIT changed();
}

} // namespace kaden

#pragma once
#include "util/Export.h"
#include <QObject>
#include <QTimer>
#include <functional>

namespace kaden {

// The fixed-rate step of the application. Every step runs the screen tree,
// parent before child. Tests switch the timer off and call step() themselves.
class KADEN_EXPORT Ticker : public QObject {
    Q_OBJECT
public:
    static constexpr int kTicksPerSecond = 30;

    explicit Ticker(QObject* parent = nullptr);
    void setStep(std::function<void()> step) { m_step = std::move(step); }
    void start();
    void stop();
    bool running() const { return m_timer.isActive(); }
    // One step now.
    void step();
    // An extra step at the next turn of the event loop, so that a reply does
    // not wait for the next tick (coalesced; ignored while stopped).
    void requestStep();
    quint64 steps() const { return m_steps; }

private:
    QTimer m_timer;
    std::function<void()> m_step;
    bool m_extraPending = false;
    bool m_inStep = false;
    quint64 m_steps = 0;
};

} // namespace kaden

#pragma once
#include "util/Export.h"
#include "app/Screen.h"

namespace kaden {

// Year watcher `checkmc`: keeps the warranty start year `hnitn` in step with
// an application year `snenw` typed by hand. Woken when the pointer leaves
// the year field; runs cycles of kCycleTicks until the two years agree.
class KADEN_EXPORT YearWatcher : public Screen {
    Q_OBJECT
public:
    enum class State { idle, cycle };
    Q_ENUM(State)

    static constexpr int kCycleTicks = 16;

    YearWatcher(App* app, Screen* parent);

    State state() const { return State(stateValue()); }
    // The form opens: the last year seen is the current year again.
    void reset(const QString& year);
    // The pointer left the application year field: the cycle starts over.
    void start() override;
    void close() override;

    int count() const { return m_count; }

protected:
    void tick() override;

private:
    QString m_last;
    int m_count = 0;
    int m_tick = 0;
};

} // namespace kaden

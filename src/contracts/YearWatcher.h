#pragma once
#include "util/Export.h"
#include "app/Screen.h"

namespace kaden {

// Year watcher `checkmc`: keeps the warranty start year `hnitn` in step with
// an application year `snenw` typed by hand. Woken when the pointer leaves
// the year field; runs cycles of kCycleTicks until the two years agree.
// The form it watches is handed over read-only; a new application year is
// reported with applicationYearChanged(), and the form writes its own fields.
class KADEN_EXPORT YearWatcher : public Screen {
    Q_OBJECT
public:
    enum class State { idle, cycle };
    Q_ENUM(State)

    static constexpr int kCycleTicks = 16;

    // `form`: the fields of the form watched, read only (the parent's own).
    YearWatcher(App* app, Screen* parent, const Fields& form);

    State state() const { return State(stateValue()); }
    // The form opens: the last year seen is the current year again.
    void reset(const QString& year);
    // The pointer left the application year field: the cycle starts over.
    void start() override;
    void close() override;

    int count() const { return m_count; }

Q_SIGNALS:
    // A new application year `snenw` that the start year `hnitn` does not
    // show yet: the form's start year follows it.
    void applicationYearChanged(const QString& year);

protected:
    void tick() override;

private:
    const Fields& m_form;
    QString m_last;
    int m_count = 0;
    int m_tick = 0;
};

} // namespace kaden

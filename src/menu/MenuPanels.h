#pragma once
#include "util/Export.h"
#include "app/Screen.h"

namespace kaden {

// Unmatched-count panel `misuumc`: asks the head office how many of the
// member's items are still unmatched and puts the count into the holder's
// `hmisuu`. Runs by itself each time it is started.
class KADEN_EXPORT UnmatchedCountPanel : public Screen {
    Q_OBJECT
public:
    enum class State { idle, loop, done };
    Q_ENUM(State)

    UnmatchedCountPanel(App* app, Screen* holder);
    // Sends the count request, unless one is still on its way.
    void start() override;
    State state() const { return State(stateValue()); }

protected:
    void tick() override;

private:
    void enter(State s);
};

// Loading indicator `nowlodingmc`: shown while a module loads.
class KADEN_EXPORT LoadingIndicator : public Screen {
    Q_OBJECT
public:
    enum class State { idle, loading };
    Q_ENUM(State)

    LoadingIndicator(App* app, Screen* holder);
    void start() override;
    // Back to its hidden resting state.
    void lodhingstop();
};

} // namespace kaden

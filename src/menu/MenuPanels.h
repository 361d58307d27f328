#pragma once
#include "util/Export.h"
#include "app/Screen.h"

namespace kaden {

// Unmatched-count panel `misuumc`: asks the head office how many of the
// member's items are still unmatched and reports the count with counted();
// the holder shows it in its own `hmisuu`. Runs by itself each time it is
// started.
class KADEN_EXPORT UnmatchedCountPanel : public Screen {
    Q_OBJECT
public:
    enum class State { idle, loop, done };
    Q_ENUM(State)

    UnmatchedCountPanel(App* app, Screen* holder);
    // Sends the count request, unless one is still on its way.
    void start() override;
    State state() const { return State(stateValue()); }

Q_SIGNALS:
    // The head office's count (`htotal`; "" when the reply has none).
    void counted(const QString& count);

protected:
    void enterWaitState(int s) override { enter(State(s)); }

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

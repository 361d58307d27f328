#pragma once
#include "util/Export.h"
#include "Screen.h"

namespace kaden {

// Remember-password toggle `nokosumc` of the login form; its `setumei` is
// the explanation shown while it remembers.
class KADEN_EXPORT RememberToggle : public Screen {
    Q_OBJECT
public:
    enum class State { idle, kept, an0, remember };
    Q_ENUM(State)
    RememberToggle(App* app, Screen* parent);
    void start();           // when the login form is shown
    void onPlayPressed();   // `playbutton`
    State state() const { return State(stateValue()); }
    static QString explanation();
    QString buttonLabel() const;

private:
    void enter(State s);
};

// Special message panel `tokumesmc`: the service has moved.
class KADEN_EXPORT SpecialMessagePanel : public Screen {
    Q_OBJECT
public:
    enum class State { idle, stop };
    Q_ENUM(State)
    SpecialMessagePanel(App* app, Screen* parent);
    void start();
    void onMovePressed(); // `idoubutton`
    QString html() const;
};

// Upgrade panel `airvermc`: a newer client is out.
class KADEN_EXPORT UpgradePanel : public Screen {
    Q_OBJECT
public:
    enum class State { idle, stop };
    Q_ENUM(State)
    UpgradePanel(App* app, Screen* parent);
    void start();
    void onOkPressed();     // `okdabutton`
    void onCancelPressed(); // `cancelbutton2`
    QString html() const;
};

// Access notification `mail`: one mail per run after a successful login.
class KADEN_EXPORT AccessMailPanel : public Screen {
    Q_OBJECT
public:
    enum class State { idle, loop, owari };
    Q_ENUM(State)
    AccessMailPanel(App* app, Screen* parent);
    void start();
    QString subject() const;
    QString message() const;
    // What the second box says when the mail fails on its way: the clerk
    // did nothing to do again, and the work goes on.
    static QString failedText();

protected:
    void enterWaitState(int s) override { enter(State(s)); }

private:
    void enter(State s);
};

} // namespace kaden

#pragma once
#include "Fields.h"
#include "net/Channel.h"
#include "util/Export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <initializer_list>
#include <utility>

namespace kaden {

class App;

// Named values a parent hands to a child when it starts it, and a child
// hands back with its outcome (the contract's `idnowa`, `nenwa`, a chosen
// customer's `tname` ...).
using Values = QHash<QString, QString>;

// How a child screen finished, told to its parent in one place
// (Screen::childFinished). `handOn` asks the parent to start the screen
// `next` with `values` (a contract row opening registration, the
// calculator carrying its quote on).
struct KADEN_EXPORT Outcome {
    enum class Kind { closed, stored, cancelled, chosen, handOn };
    Kind kind = Kind::closed;
    Values values = {};
    QString next = {};
};

// Base of every screen model: instance name, parent screen, application
// object, busy flag `dame`, one request channel, the form fields, and a chain
// of named states. A derived screen declares `enum class State {...};
// Q_ENUM(State)` whose first state is the idle one (see StateScreen);
// stateName() reads the name.
//
// Lifecycle: the parent starts a child by instance name with startWith(values);
// the child opens (open(): shown, active, the parent busy), works, and
// finishes with one outcome (finish(): the parent free, back to idle), which
// the parent handles in childFinished(). No screen knows its parent's class.
class KADEN_EXPORT Screen : public QObject {
    Q_OBJECT
public:
    Screen(const QString& instanceName, App* app, Screen* parentScreen,
           LoadFailure onLoadFailure = LoadFailure::Standard);
    ~Screen() override;

    const QString& instanceName() const { return m_name; }
    App* app() const { return m_app; }
    Screen* parentScreen() const { return m_parentScreen; }

    // Ticking: an active screen gets tick() on every step, parent first.
    bool isActive() const { return m_active; }
    void setActive(bool on);
    // Whether its view is visible (a panel can be idle and hidden while its
    // values live on for the next opening).
    bool isShown() const { return m_shown; }
    void setShown(bool on);

    int stateValue() const { return m_state; }
    QString stateName() const;
    // Waiting for the server, here or in a shown child.
    bool waitingForServer() const;

    // Opens the screen: active, shown. Screens with an opening sequence
    // override it (and call the base first).
    virtual void start();
    // Starts the screen with what its parent hands over (kept until the next start).
    void startWith(const Values& handOver);
    const Values& handOver() const { return m_handOver; }
    QString handedOver(const QString& name) const { return m_handOver.value(name); }
    // Back to idle: inactive, hidden; values stay for the next opening.
    virtual void close();

    void runTick();
    QList<Screen*> childScreens() const { return m_children; }
    Screen* child(const QString& instanceName) const;

    int dame = 0;
    Channel channel;
    Fields fields;

Q_SIGNALS:
    // The screen finished with an outcome (after its parent handled it).
    void finished(const kaden::Outcome& outcome);
    void shownChanged(bool shown);
    void stateChanged();
    // Something the view shows changed beyond the fields.
    void changed();

protected:
    void setStateValue(int value);
    virtual void tick() {}
    // The parent's busy flag, set while this screen is open. The parent
    // counts who holds it: a child that lets go frees the parent only when
    // no other child still holds it (a message panel's OK does not free the
    // menu under an open calculator).
    void setParentBusy(bool on);

    // Opening: active and shown, not busy itself; the parent busy unless
    // the screen leaves it free (the calculator and write-outs do not claim).
    void open(bool claimParent = true);
    // Finishing: the parent free, this screen inactive, hidden and back to
    // its first (idle) state; then the parent handles the outcome.
    void finish(const Outcome& outcome = {});
    // A child finished; the parent decides what follows (re-read, next screen ...).
    virtual void childFinished(Screen* child, const Outcome& outcome) {}
    // Starts a child by instance name with hand-over values; false when the
    // catalogue has no such child here.
    bool startChild(const QString& instanceName, const Values& handOver = {});

    // The one request path: begins `command` with dameda, command and, for
    // a command whose fields begin with it, the session's `ango`; the fields follow with channel.add(), then send()
    // posts it to the command's script. Waits read channel.wait().
    void request(const QString& command);
    bool send() { return channel.post(); }

    // The one "not stored" path of the storing commands (registration,
    // refund claim, member update): a refusal shows `refused` and the head
    // office's reason; a request that failed after it started shows
    // `unknown` (it may have been stored; never resent by itself). The
    // caller then goes back to its form with every entry kept.
    struct NotStoredTexts {
        QString refused; // "... was not stored."
        QString unknown; // "could not be confirmed; check ... before sending again"
    };
    void reportNotStored(const NotStoredTexts& texts, Channel::Wait outcome, int y);
    // A notice in the first box of whoever this screen reaches the server
    // through: the application's box, or a module's own for its screens.
    void showNotice(const QString& text, quint32 rgb);
    // The wait for a stored record (a contract, a claim, an application):
    // `record` once the reply is in and carries `mustHave`; `none` when the
    // head office refused (its reason shown in `rgb`), the request failed
    // (the channel has said so) or the record lacks `mustHave` (the
    // missing-record notice in `rgb`); `pending` meanwhile.
    enum class RecordRead { pending, record, none };
    RecordRead waitForRecord(const QString& mustHave, quint32 rgb);
    static QString missingRecordText();
    // Only for the application object, which is its own root.
    void adoptApp(App* app);
    // The application's setting `key` ("" when absent).
    QString settingOf(const QString& key) const;

private:
    QString m_name;
    App* m_app;
    Screen* m_parentScreen;
    QList<Screen*> m_children;
    QList<const Screen*> m_busyHolders; // children holding this screen's busy flag
    Values m_handOver;
    bool m_active = false;
    bool m_shown = false;
    int m_state = 0;
};

// A screen that knows its state enum. Derived is the screen class; it
// declares `enum class State`, whose first value is idle, and
// `void onEnter(State)` with the entry action of each state:
//
//     class CalculatorScreen : public StateScreen<CalculatorScreen> {
//         ...
//         enum class State { idle, opening, loop, form };
//         Q_ENUM(State)
//     protected:
//         friend StateScreen;
//         void onEnter(State s);
//     };
template <class Derived>
class StateScreen : public Screen {
public:
    using Screen::Screen;
    auto state() const { return typename Derived::State(stateValue()); }
    bool idle() const { return stateValue() == 0; }
    // Moves to a state and runs its entry action once.
    template <class S>
    void enter(S s) {
        setStateValue(int(s));
        static_cast<Derived*>(this)->onEnter(s);
    }

protected:
    // Where a working value comes from when the screen opens.
    using Takes = std::initializer_list<std::pair<const char*, QString*>>;
    // The opening of a screen that shows itself only once its first reads
    // are in: active, not busy itself, the parent busy; each working value
    // taken from the settings map or from what the parent handed over.
    void openForReads(Takes fromSettings, Takes fromHandOver) {
        setActive(true);
        dame = 0;
        setParentBusy(true);
        for (const auto& [key, value] : fromSettings)
            *value = settingOf(QLatin1String(key));
        for (const auto& [name, value] : fromHandOver)
            *value = handedOver(QLatin1String(name));
    }
};

} // namespace kaden

Q_DECLARE_METATYPE(kaden::Outcome)

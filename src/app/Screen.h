#pragma once
#include "Fields.h"
#include "net/Channel.h"
#include "util/Export.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <initializer_list>
#include <utility>

namespace kaden {

class App;
class Screen;

// A request on its way and what follows its reply: the state the screen
// waits in, the step on reply, and, where the screen's differ from the
// defaults, the steps on refusal and on failure. Screen::request() hands
// it out; the screen states the continuation where it sends, and the base
// waits in the named state and dispatches from its own tick.
//
// Defaults: a read refused by the head office shows its reason, then goes
// the way of a failed read; a failed read (the channel has said so) goes
// back: the screen finishes, and its parent opens it again. A storing
// command (storing()) counts as stored only on a reply that reads as one
// (Channel::replyReadsAsStored); a refusal, a failure or any other reply
// goes through the one not-stored path and then to the failure step, which
// a store names (back to its form, every entry kept).
class KADEN_EXPORT Request {
public:
    using Step = std::function<void()>;
    using RefusedStep = std::function<void(const QString& reason)>;

    // The state the screen waits in (its own State enum); without it the
    // screen waits in the state it sends from.
    template <class S>
    Request& waitIn(S state) {
        m_waitState = int(state);
        return *this;
    }
    Request& onReply(Step step) { m_onReply = std::move(step); return *this; }
    Request& onRefused(RefusedStep step) { m_onRefused = std::move(step); return *this; }
    Request& onFailed(Step step) { m_onFailed = std::move(step); return *this; }
    // A record read: a reply without `key` is no record (the missing-record
    // notice, then the failure step).
    Request& needs(const QString& key) { m_mustHave = key; return *this; }
    // The colour of the refusal and missing-record notices.
    Request& noticeRgb(quint32 rgb) { m_rgb = rgb; return *this; }
    struct NotStoredTexts {
        QString refused; // "... was not stored."
        QString unknown; // "could not be confirmed; check ... before sending again"
    };
    // A storing command, told with these texts at `noticeY` when not stored.
    Request& storing(const NotStoredTexts& texts, int noticeY) {
        m_store = true;
        m_texts = texts;
        m_noticeY = noticeY;
        return *this;
    }
    Request& add(const QString& name, const QString& value);
    // Sent to this script instead of the command's own (a relative path
    // resolves against the head office's address).
    Request& to(const QString& script) { m_script = script; return *this; }
    // Posts it to the command's script; on its way, the screen waits in
    // its wait state. False when it could not be started (the channel's
    // load-failure action has run; no step follows), unless that action
    // left its text as the reply, which the steps then take.
    bool send();

    const QString& command() const { return m_command; }
    bool storingCommand() const { return m_store; }

private:
    friend class Screen;
    Screen* m_screen = nullptr;
    QString m_command;
    QString m_script;
    bool m_raw = false;
    FormPairs m_rawPairs;
    int m_waitState = -1;
    bool m_armed = false;
    bool m_store = false;
    QString m_mustHave;
    quint32 m_rgb = 0xCC0000;
    NotStoredTexts m_texts;
    int m_noticeY = 0;
    Step m_onReply;
    RefusedStep m_onRefused;
    Step m_onFailed;
};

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
    // a command whose fields begin with it, the session's `ango`; the fields follow with add(), and the continuation
    // is stated on the request before send() posts it (see Request).
    // A command the head office reads without the access code goes with
    // `withAngo` false.
    Request& request(const QString& command, bool withAngo = true);
    // A request of a service with a request form of its own: `pairs` as
    // they are, to `script`.
    Request& rawRequest(const QString& script, const FormPairs& pairs);
    // Sends the request being built (see Request::send).
    bool send() { return m_request.send(); }
    // The request being built, on its way, or the last one sent.
    Request& pendingRequest() { return m_request; }
    const Request& pendingRequest() const { return m_request; }
    // Moves to a wait state named by a request: the screen's own enter().
    virtual void enterWaitState(int state) { setStateValue(state); }
    // A read that went back without its reply (the default failure step).
    virtual void readGoneBack() { finish(); }
    // Sends the last read again with its continuation (a retry).
    bool resend();
    // Drops the continuation of the request on its way: its reply reaches
    // no step (the screen closed, or moved on without it).
    void dropRequest() { m_request.m_armed = false; }
    using NotStoredTexts = Request::NotStoredTexts;
    // A notice in the first box of whoever this screen reaches the server
    // through: the application's box, or a module's own for its screens.
    void showNotice(const QString& text, quint32 rgb);
    static QString missingRecordText();
    // Only for the application object, which is its own root.
    void adoptApp(App* app);
    // The application's setting `key` ("" when absent).
    QString settingOf(const QString& key) const;

private:
    friend class Request;
    // The continuation of the request on its way, once its reply is in.
    void dispatchReply();
    // The one "not stored" path of the storing commands: a refusal shows the
    // refused text and the head office's reason; anything else the unknown
    // outcome (it may have been stored; never resent by itself).
    void reportNotStored(const Request& r, const QString& refusal);

    QString m_name;
    App* m_app;
    Screen* m_parentScreen;
    QList<Screen*> m_children;
    QList<const Screen*> m_busyHolders; // children holding this screen's busy flag
    Values m_handOver;
    bool m_active = false;
    bool m_shown = false;
    int m_state = 0;
    Request m_request;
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
    void enterWaitState(int s) override { enter(typename Derived::State(s)); }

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

// A screen that opens with reads and shows itself once they are in (a
// contract, a claim, an application): start() enters its state `opening`
// from idle, whose entry opens it (openForReads) and sends the first read;
// close() takes it back to idle, hidden and inactive, whatever it was doing.
template <class Derived>
class ReadingScreen : public StateScreen<Derived> {
public:
    using StateScreen<Derived>::StateScreen;
    void start() override {
        if (this->idle())
            this->enter(Derived::State::opening);
    }
    void close() override {
        if (this->idle())
            return;
        this->dropRequest();
        this->enter(typename Derived::State{}); // its entry action runs too
        Screen::close();
    }
};

} // namespace kaden

Q_DECLARE_METATYPE(kaden::Outcome)

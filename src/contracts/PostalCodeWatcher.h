#pragma once
#include "util/Export.h"
#include "app/Screen.h"

namespace kaden {

// Postal-code watcher `ubinmc`: watches the form's `yubin` while the form is
// shown and, as soon as it holds a whole code, looks the address up with the
// head office's postal-code service. The form it watches is handed over
// read-only; what the watcher finds (the tidied code, the address, the
// message of the code field) it reports through its signals, and the form
// writes its own fields. It reads the field once a pass and asks
// the service only when the field holds a new whole code, so it watches for
// as long as the form is shown: a clerk who types the postal code last still
// gets the address. A customer handed over with the form is left as it came:
// the watcher rests until a look-up-now.
//
// An answer belongs to the form as it stood when the service was asked: it
// fills the address only while the form still holds the code asked for and
// the address it held then. One that comes back after the clerk has typed
// another code or another address, picked a customer, sent the form, or
// after the form was emptied or closed, is dropped, and the form keeps what
// it shows.
class KADEN_EXPORT PostalCodeWatcher : public Screen {
    Q_OBJECT
public:
    enum class State { idle, loop, go, loop2 };
    Q_ENUM(State)

    // One pass of the watching loop, in ticks (one second at 30 ticks/s).
    static constexpr int kPassTicks = 30;
    // Passes without news are counted up to this many, then counted afresh;
    // the count never stops the watcher while the form is shown.
    static constexpr int kIdleLimit = 30;

    // `form`: the fields of the form watched, read only (the parent's own).
    PostalCodeWatcher(App* app, Screen* parent, const Fields& form);

    State state() const { return State(stateValue()); }
    // The form is shown.
    void start() override;
    // The form is shown with a customer handed over (a contract row's direct
    // entry): the watcher rests, and the handed-over address stays, until a
    // look-up-now.
    void startResting();
    // The parent wrote a customer into the form (a customer-search pick, a
    // restored draft): its postal code counts as seen, so its address is not
    // looked up over it, and a lookup still on its way is dropped.
    void takeCustomer();
    // The form's entries are on their way (a registration accepted): a lookup
    // still on its way is dropped, and none is asked until the form is shown
    // again (start).
    void formSent();
    // Postal-code button, Enter in the postal-code field.
    void lookUpNow();
    // Stops watching (the form closes).
    void close() override;

    // The postal code the service is asked for: the first "-", the first " "
    // and the first "　" removed.
    static QString codeOf(const QString& yubin);
    // Field of the parent form that shows the watcher's message.
    static QString messageField() { return QStringLiteral("yubinmes"); }
    static QString tooLongText() { return QStringLiteral("七桁の数字を入れてください"); }

    int idleCount() const { return m_idle; }

Q_SIGNALS:
    // The code to show in `yubin`, tidied (syori).
    void codeTidied(const QString& yubin);
    // The service's address for the code, for `sumai`.
    void addressFound(const QString& sumai);
    // The text of the message field ("" clears it).
    void messageChanged(const QString& text);

protected:
    void tick() override;
    void enterWaitState(int s) override { enter(State(s)); }

private:
    // Leaves a lookup on its way behind and moves to `next`.
    void dropLookup(State next);
    void enter(State s);
    void watchPass();
    void examine();
    void takeAddress();
    const Fields& m_form;
    QString m_last;
    // What the lookup on its way was asked for: the code, and the address the
    // form held then.
    QString m_askedCode;
    QString m_askedSumai;
    bool m_formSent = false;
    int m_idle = 0;
    int m_passTick = 0;
};

} // namespace kaden

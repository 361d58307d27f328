#pragma once
#include "util/Export.h"
#include "app/Screen.h"

namespace kaden {

// Postal-code watcher `ubinmc`: watches the parent form's `yubin` while the
// form is shown and, as soon as it holds a whole code, fills `sumai` from the
// head office's postal-code service. It reads the field once a pass and asks
// the service only when the field holds a new whole code, so it watches for
// as long as the form is shown: a clerk who types the postal code last still
// gets the address. A customer handed over with the form is left as it came:
// the watcher rests until a look-up-now.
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

    PostalCodeWatcher(App* app, Screen* parent);

    State state() const { return State(stateValue()); }
    // The form is shown.
    void start() override;
    // The form is shown with a customer handed over (a contract row's direct
    // entry): the watcher rests, and the handed-over address stays, until a
    // look-up-now.
    void startResting();
    // The parent wrote a customer into the form (a customer-search pick): its
    // postal code counts as seen, so its address is not looked up over it.
    void takeCustomer();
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

protected:
    void tick() override;

private:
    void enter(State s);
    void watchPass();
    void examine();
    Fields& form();

    QString m_last;
    int m_idle = 0;
    int m_passTick = 0;
};

} // namespace kaden

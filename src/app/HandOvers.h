#pragma once
#include "util/Export.h"
#include "Screen.h"

// Hand-over values where two features meet. Each is a small typed value
// that travels as the named values of Screen::startWith().
namespace kaden {

// How the registration screen `tourokumc` is entered.
struct KADEN_EXPORT RegistrationEntry {
    enum class From {
        plain,          // the menu's button: an empty form
        contractRow,    // a contract row's direct entry: the customer (tname, sumai, denwa, yubin, fkana);
                        // closing goes back to the contract list
        calculator,     // the calculator's quote (kinga, hokin, honen, hinme)
        customerSearch, // a customer chosen in the customer search while the form is open
    };
    From from = From::plain;
    Values values = {};

    Values toValues() const {
        Values v = values;
        v.insert(QStringLiteral("from"), QString::number(int(from)));
        return v;
    }
    static RegistrationEntry of(const Values& handOver) {
        RegistrationEntry e;
        e.from = From(handOver.value(QStringLiteral("from")).toInt());
        e.values = handOver;
        e.values.remove(QStringLiteral("from"));
        return e;
    }
};

} // namespace kaden

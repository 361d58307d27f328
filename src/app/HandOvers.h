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

// What a contract row hands to the screens it opens (the confirmation, the
// refund claim, the refund history): the member, the contract's key and
// the row's refund values. The names on the hand-over are in names(), once.
struct KADEN_EXPORT ContractRowHandOver {
    QString kaiinidwa, namedawa, idnowa, nenwa, tukiwa, nendo1, nendo2, makermei, syouhinmei, hatnamewa,
        ruikeimodoshi;

    using Member = QString ContractRowHandOver::*;
    static const QList<std::pair<QString, Member>>& names() {
        static const QList<std::pair<QString, Member>> all = {
            {QStringLiteral("kaiinidwa"), &ContractRowHandOver::kaiinidwa},
            {QStringLiteral("namedawa"), &ContractRowHandOver::namedawa},
            {QStringLiteral("idnowa"), &ContractRowHandOver::idnowa},
            {QStringLiteral("nenwa"), &ContractRowHandOver::nenwa},
            {QStringLiteral("tukiwa"), &ContractRowHandOver::tukiwa},
            {QStringLiteral("nendo1"), &ContractRowHandOver::nendo1},
            {QStringLiteral("nendo2"), &ContractRowHandOver::nendo2},
            {QStringLiteral("makermei"), &ContractRowHandOver::makermei},
            {QStringLiteral("syouhinmei"), &ContractRowHandOver::syouhinmei},
            {QStringLiteral("hatnamewa"), &ContractRowHandOver::hatnamewa},
            {QStringLiteral("ruikeimodoshi"), &ContractRowHandOver::ruikeimodoshi},
        };
        return all;
    }
    Values toValues() const {
        Values v;
        for (const auto& [name, member] : names())
            v.insert(name, this->*member);
        return v;
    }
    static ContractRowHandOver of(const Values& handOver) {
        ContractRowHandOver row;
        for (const auto& [name, member] : names())
            row.*member = handOver.value(name);
        return row;
    }
};

} // namespace kaden

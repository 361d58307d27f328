#pragma once
#include "util/Export.h"
#include "FeeComputation.h"
#include "app/FormTable.h"
#include "app/PrintSheet.h"
#include "app/Screen.h"

namespace kaden {

// The contract confirmation screen `kakuninmc`: one stored contract in full,
// opened from a row of the contract list. The fee fields can be recomputed
// on the screen and the address looked up on a map; nothing is stored, so
// the change, cancellation and refund buttons stay disabled.
class KADEN_EXPORT ContractConfirmationScreen : public ReadingScreen<ContractConfirmationScreen> {
    Q_OBJECT
public:
    enum class State { idle, opening, kobetuloop, form };
    Q_ENUM(State)

    // The parent is the contract list `ichiranmc`.
    ContractConfirmationScreen(App* app, Screen* list);

    // Started with the row's idnowa, nenwa, tukiwa and the member's
    // kaiinidwa, namedawa; finishes closed, and the list reads its page again.

    // Enter in a field (the fee field recomputes).
    void onEnterKey(const QString& field);

    // The form of the screen: the contract record's fields with the input
    // rules of the registration form, in tab order.
    static const FormTable& formTable();
    // The buttons that never act.
    static const QStringList& lockedButtons();
    // The customer's copy of the contract as stored (not of what the form
    // may have been changed to for a recomputation).
    PrintSheet customerCopy() const;
    // How saving the copy went, told as a notice.
    void copySaved(printsheet::Saved outcome);

    const FeeComputation& fee() const { return m_fee; }
    // Values of the open contract.
    QString idnowa, nenwa, tukiwa, namedawa, kaiinidwa;
    QString tnenw, ango, year, startnen;
    QString hanbaitouroku() const { return m_fee.ownStoreFlag(); }

protected:
    friend StateScreen;
    friend ReadingScreen;
    void onEnter(State s);

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void fillForm();
    FieldAccess access();

    FeeComputation m_fee;
};

} // namespace kaden

#pragma once
#include "FeeComputation.h"
#include "app/FormTable.h"
#include "app/Screen.h"

namespace kaden {

// Fee calculator `keisanmc`: a child panel of the main menu that quotes the
// warranty fee for a product and a price, and can carry price, fee, period
// and product into the registration screen.
class CalculatorScreen : public Screen {
    Q_OBJECT
public:
    enum class State { idle, opening, loop, form, owari };
    Q_ENUM(State)

    CalculatorScreen(App* app, Screen* parent);

    State state() const { return State(stateValue()); }
    void start() override;
    void enter(State s);

    static const FormTable& formTable();
    QString periodLabel() const;

    // The price field got the focus: the fee is stale.
    void onPriceFocused();

    FeeComputation& fee() { return m_fee; }
    QString ango;

protected:
    void tick() override;

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void handOver(int y);

    FeeComputation m_fee;
};

} // namespace kaden

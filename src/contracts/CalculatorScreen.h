#pragma once
#include "util/Export.h"
#include "FeeComputation.h"
#include "app/FormTable.h"
#include "app/Screen.h"

namespace kaden {

// Fee calculator `keisanmc`: a child panel of the main menu that quotes the
// warranty fee for a product and a price. It can finish by handing price,
// fee, period and product on to the registration screen.
class KADEN_EXPORT CalculatorScreen : public StateScreen<CalculatorScreen> {
    Q_OBJECT
public:
    enum class State { idle, opening, loop, form };
    Q_ENUM(State)

    CalculatorScreen(App* app, Screen* parent);

    void start() override;
    static const FormTable& formTable();
    QString periodLabel() const { return m_fee.periodLabel(); }
    // The price field got the focus: the fee is stale.
    void onPriceFocused();
    FeeComputation& fee() { return m_fee; }

protected:
    friend StateScreen;
    void onEnter(State s);

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void handOver(int y);

    FeeComputation m_fee;
};

} // namespace kaden

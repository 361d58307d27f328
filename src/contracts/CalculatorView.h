#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"

class QPushButton;

namespace kaden {

class CalculatorScreen;

// The calculator: one card, product, price, period, fee, and the way on to
// the registration screen.
class KADEN_EXPORT CalculatorView : public ScreenView {
    Q_OBJECT
public:
    CalculatorView(CalculatorScreen* model, QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CalculatorScreen* m_model;
    QPushButton* m_period = nullptr;
};

} // namespace kaden

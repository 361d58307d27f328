#pragma once
#include "app/ScreenView.h"

namespace kaden {

class ContractConfirmationScreen;

// One stored contract in full, over the contract list.
class ContractConfirmationView : public ScreenView {
    Q_OBJECT
public:
    ContractConfirmationView(ContractConfirmationScreen* model, QWidget* parent);
};

} // namespace kaden

#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"

namespace kaden {

class ContractConfirmationScreen;

// One stored contract in full, over the contract list.
class KADEN_EXPORT ContractConfirmationView : public ScreenView {
    Q_OBJECT
public:
    ContractConfirmationView(ContractConfirmationScreen* model, QWidget* parent);
};

} // namespace kaden

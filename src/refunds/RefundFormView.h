#pragma once
#include "RefundComputation.h"
#include "app/ScreenView.h"
#include "util/Export.h"

class QBoxLayout;
class QPushButton;

namespace kaden {

// The view of every refund screen: the contract card beside the claim card
// (one above the other in a narrow window), the repair-type selector, the
// pickers, the two dates with their lists and the buttons. What a screen
// shows beyond the common form comes from its RefundReach.
class KADEN_EXPORT RefundFormView : public ScreenView {
    Q_OBJECT
public:
    RefundFormView(Screen* model, const RefundComputation& computation, const FormTable& table,
                   const QString& title, const QString& subtitle, QWidget* parent);

    QPushButton* repairTypeButton(RepairType type) const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void showRepairType();
    void arrange();

    const RefundComputation& m_computation;
    QBoxLayout* m_cards = nullptr;
    QWidget* m_contract = nullptr;
    QWidget* m_claim = nullptr;
    bool m_arranged = false;
    bool m_wide = false;
};

class RefundRegistrationScreen;
class RefundDetailScreen;

class KADEN_EXPORT RefundRegistrationView : public RefundFormView {
    Q_OBJECT
public:
    RefundRegistrationView(RefundRegistrationScreen* model, QWidget* parent);
};

class KADEN_EXPORT RefundDetailView : public RefundFormView {
    Q_OBJECT
public:
    RefundDetailView(RefundDetailScreen* model, QWidget* parent);
};

} // namespace kaden

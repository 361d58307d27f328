#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"
#include "app/ViewHelpers.h"

class QFrame;
class QGridLayout;

namespace kaden {

class MemberDataScreen;

// The member data form in three cards: login, contact, bank account. Wide
// windows put the contact card beside the other two; narrow ones stack all
// three in tab order. The cards scroll when the window is short.
class KADEN_EXPORT MemberDataView : public ScreenView {
    Q_OBJECT
public:
    MemberDataView(MemberDataScreen* model, QWidget* parent);

    static constexpr int kWideFrom = 1000; // window width from which two columns are used
    bool wideLayout() const { return m_cards->isWide(); }

private:
    QFrame* buildLoginCard();
    QFrame* buildContactCard();
    QFrame* buildBankCard();

    view::CardFlow* m_cards = nullptr;
};

} // namespace kaden

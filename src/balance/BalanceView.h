#pragma once
#include "util/Export.h"
#include "app/ScreenView.h"

class QBoxLayout;
class QFrame;
class QLabel;

namespace kaden {

class BalanceScreen;
class BalanceRowView;

// The balance: a side card with the year selector and the buttons, and the
// month panel with its twelve rows. Wide windows put the side card beside
// the rows, narrow ones above them.
class KADEN_EXPORT BalanceView : public ScreenView {
    Q_OBJECT
public:
    BalanceView(BalanceScreen* model, QWidget* parent);

    static constexpr int kWideFrom = 1000;
    bool wideLayout() const { return m_wide; }
    QWidget* monthPanel() const { return m_panel; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QFrame* buildSideCard();
    QFrame* buildMonthPanel();
    void arrange(bool wide);
    void refresh();

    BalanceScreen* m_model;
    QLabel* m_subtitle = nullptr;
    QBoxLayout* m_body = nullptr;
    QFrame* m_side = nullptr;
    QFrame* m_panel = nullptr;
    QList<BalanceRowView*> m_rows;
    bool m_wide = true;
    bool m_arranged = false;
};

} // namespace kaden

#pragma once
#include "util/Export.h"
#include "BalanceRules.h"
#include "app/FormTable.h"
#include "app/HighlightBar.h"
#include "app/Screen.h"

namespace kaden {

// Balance `seikyumc`: the member's monthly account with the scheme for one
// year, with a statement page per month opened in the browser. The month
// panel with the twelve rows runs only when the head office has balance data
// for the year; its process button stays disabled, since this client shows
// balances and does not settle them.
class KADEN_EXPORT BalanceScreen : public StateScreen<BalanceScreen> {
    Q_OBJECT
public:
    enum class State {
        idle,    // resting: hidden
        opening, // the menu busy; member, settings, default year, year selector
        myomi,   // balance read sent
        loop,    //   waiting for it
        stop,    // heading, no-data line, the month panel when there are data
        owari,   // the menu free again
    };
    Q_ENUM(State)

    static constexpr int kMonths = 12;

    BalanceScreen(App* app, Screen* parent);
    void start() override;
    static const FormTable& formTable();

    // Values of the screen.
    QString kaiinidwa, namedawa, ango, startnen, year, nendo;
    int total = 0;

    // The month panel: shown when the year has data; its busy flag, the
    // month of the last statement asked for, and the twelve rows `var1`..`var12`.
    bool panelShown() const { return m_panelShown; }
    int panelDame = 0;
    QString tukiwa;
    const QList<balance::MonthRow>& rows() const { return m_rows; }
    // The highlight bar `pinkbarmc` of row n (1..12): on while the pointer is over its statement button.
    bool barShown(int n) const { return n >= 1 && n <= m_bars.count() && m_bars.bar(n).pinkbarwa(); }

    // What the user does on a row; the view forwards.
    void onStatementPressed(int n, int pointerY);
    void onStatementHover(int n, bool over);

protected:
    friend StateScreen;
    void onEnter(State s);

private:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void showRead(bool readOk);
    void startPanel();

    bool m_panelShown = false;
    QList<balance::MonthRow> m_rows;
    HighlightBars m_bars{kMonths};
};

} // namespace kaden

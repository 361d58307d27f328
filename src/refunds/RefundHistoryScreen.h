#pragma once
#include "app/FormTable.h"
#include "app/ListRow.h"
#include "app/RowListScreen.h"
#include "util/Export.h"

namespace kaden {

// The refund history of one contract `haraikakuninmc`, a child of the
// contract list: the contract's member, customer, maker and product over up
// to ten claims, read at once with `haraiyomu` (no paging). A row opens the
// claim's detail `hahyouzimc`; closing the detail reads the claims again.
// Started with the contract row's idnowa, namedawa, nendo1, nendo2,
// makermei, syouhinmei, hatnamewa, ruikeimodoshi and the list's kaiinidwa;
// finishes `closed` (the contract list reads its page again), with
// {"to": "top"} from the top button (the contract list closes too).
class KADEN_EXPORT RefundHistoryScreen : public ListScreen<RefundHistoryScreen> {
    Q_OBJECT
    friend ListScreen;
public:
    enum class State { closed, go, loop, list, myomi, loop2, myomiato, owari };
    Q_ENUM(State)
    // Where a read with nothing to show returns to.
    static constexpr State kBack = State::list;

    static constexpr int rowCount = 10;

    RefundHistoryScreen(App* app, Screen* contractList);

    void start() override;
    void enter(State s);
    State state() const { return State(stateValue()); }
    void onRowButton(int n, const QString& button) override;

    static const FormTable& formTable();
    // The history row: no, repair type, claim key, refund amount, repair, application date.
    static const RowKind& rowKind();

    // Values taken when the list starts, and those handed to the detail.
    QString ango, kaiinidwa, idnowa, namedawa, hatnamewa, nendo1, nendo2, ruikeimodoshi, makermei, syouhinmei;
    QString nenwax, idnowax;

    // 「払戻履歴_契約<number>_<customer>」: the contract whose history it is.
    QString csvName() const override {
        return QStringLiteral("払戻履歴_契約") + idnowa + QLatin1Char('_') + hatnamewa;
    }

protected:
    void buildRead() override;
    void showListHeader() override;
    // A contract without claims shows its empty list; a re-read without any says so.
    bool showsEmptyRead(bool first) const override { return first; }
    quint32 emptyReadRgb(bool) const override { return kEmptyFirstReadRgb; }
    void childFinished(Screen* child, const Outcome& outcome) override;

private:
    void onPressed(const QString& name, int pointerY);
};

} // namespace kaden

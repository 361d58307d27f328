#pragma once
#include "util/Export.h"
#include "ListRules.h"
#include "app/RowListScreen.h"

namespace kaden {

// The contract search on top of the list loop, shared by the contract list
// and the customer search: a search form whose searches each have a minimum
// length, and the read of one block of the member's contracts
// (`rirekiyomu` / `rirekikensakuyomu`). The states of the form stay the
// screen's own; its State enum names the loop's states (ListScreen).
class KADEN_EXPORT PagedListScreen : public RowListScreen {
    Q_OBJECT
public:
    static constexpr int pageSize = 16;

    PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                    QList<lists::SearchKind> searches, bool sendsMaenen);

    const QList<lists::SearchKind>& searches() const { return m_searches; }

    // Values of the read.
    QString ango, kaiinidwa, imanen, tannen, maenen;
    QString command, kensakugowa, dorewo, hyouzibun;

protected:
    // The list header besides its title `kenskuhyouzi`.
    virtual void showSearchHeader() = 0;
    void showListHeader() override;
    void buildRead() override;

    // Opening: shown, `ango` read, no search, paging reset, busy over the parent.
    void openList();
    // A press or Enter on a search field or its button while the form waits:
    // checks the length and sends the first read. False for other names.
    bool searchPressed(const QString& fieldOrButton);
    // The search of a field or button: checks the length (notice when too
    // short) and sets command, dorewo, word and title. True when accepted.
    bool prepareSearch(const QString& fieldOrButton);

private:
    QList<lists::SearchKind> m_searches;
    bool m_sendsMaenen;
};

} // namespace kaden

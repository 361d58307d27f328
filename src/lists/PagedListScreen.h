#pragma once
#include "ListRules.h"
#include "RowListScreen.h"

namespace kaden {

// What the contract list and the customer search have in common on top of
// their rows: a search form whose searches each have a minimum length, and
// a list read of one block of contracts from `kakidashix8.cgi`. The screens
// keep their own states; this class holds the values and the read.
class PagedListScreen : public RowListScreen {
    Q_OBJECT
public:
    static constexpr const char* listScript = "kakidashix8.cgi";
    static constexpr int pageSize = 16;

    PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                    QList<lists::SearchKind> searches, bool sendsMaenen);

    const QList<lists::SearchKind>& searches() const { return m_searches; }

    // Values of the read.
    QString ango, kaiinidwa, imanen, tannen, maenen;
    QString command, kensakugowa, dorewo, hyouzibun;

protected:
    // The list read for the current `mainbase`; false when it could not start.
    bool sendListRead();
    // The search of a field or button: checks the length (notice when too
    // short) and sets command, dorewo, word and title. True when accepted.
    bool prepareSearch(const QString& fieldOrButton);
    // After a read: takes the reply. A first read opens the first page;
    // a re-read keeps the page the paging action chose. False when the
    // block is empty; the notice is shown then.
    bool takeListReply(bool first);

private:
    QList<lists::SearchKind> m_searches;
    bool m_sendsMaenen;
};

} // namespace kaden

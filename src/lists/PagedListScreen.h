#pragma once
#include "HighlightBar.h"
#include "ListRow.h"
#include "ListRules.h"
#include "PagedList.h"
#include "app/Screen.h"
#include "net/ReplyMap.h"

namespace kaden {

// What the contract list and the customer search have in common: a search
// form whose searches each have a minimum length, a list read of one block
// of contracts from `kakidashix8.cgi`, and a list view of rows over the
// paged list. The screens keep their own states; this class holds the
// values, the read and the rows.
class PagedListScreen : public Screen {
    Q_OBJECT
public:
    static constexpr const char* listScript = "kakidashix8.cgi";

    PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                    QList<lists::SearchKind> searches, bool sendsMaenen);

    // The reply map of the last list read; a count read leaves it alone.
    QString mapyomu(const QString& key) const { return mapLookup(m_reply, key); }
    const ReplyMap& reply() const { return m_reply; }

    PagedList list;
    const RowKind& rowKind() const { return m_rowKind; }
    // The rows of the shown page, var1 .. var`kankaku`.
    QList<RowState> page() const;
    const QList<lists::SearchKind>& searches() const { return m_searches; }
    // Whether the list view is up (rows and paging controls shown).
    virtual bool listViewShown() const = 0;

    // A paging button pressed in the list view.
    PagedList::Move onPaging(PagedList::Button b);
    // A row's button pressed in the list view.
    virtual void onRowButton(int n, const QString& button) = 0;
    // The pointer over a row's button, or off it (the highlight bars).
    void onRowHover(int n, bool over);
    const HighlightBars& bars() const { return m_bars; }

    // Values of the read.
    QString ango, kaiinidwa, imanen, tannen, maenen;
    QString command, kensakugowa, dorewo, hyouzibun;

Q_SIGNALS:
    // The rows and paging controls are to be evaluated again.
    void pageChanged();
    // A highlight bar moved.
    void barsChanged();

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
    void clearReply() { m_reply.clear(); }

    // The paged list asks for a block re-read (`myomi`) or a redisplay (`myomiato`).
    virtual void blockReadWanted() = 0;
    virtual void redisplayWanted() = 0;

    QString setting(const QString& key) const;
    // Row n with its record, when it shows one and the button is enabled on it.
    bool rowButtonActs(int n, const QString& button) const;
    Record record(int n) const;
    // Advances the highlight bars one step (every tick while the list is up).
    void tickBars();

private:
    const RowKind& m_rowKind;
    QList<lists::SearchKind> m_searches;
    bool m_sendsMaenen;
    ReplyMap m_reply;
    HighlightBars m_bars;
};

} // namespace kaden

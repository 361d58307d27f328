#pragma once
#include "util/Export.h"
#include "HighlightBar.h"
#include "ListRow.h"
#include "PagedList.h"
#include "app/Screen.h"
#include "net/ReplyMap.h"

namespace kaden {

// Base of every screen that shows records in row panels: it holds the reply
// map of the records, the paged list over them, the kind of row, and the
// rows' highlight bars. ListRowsView shows such a screen's rows and paging
// controls. Lists without paging (the refund history) simply never show the
// controls; a list read in one reply leaves `maintotal` at 0.
class KADEN_EXPORT RowListScreen : public Screen {
    Q_OBJECT
public:
    RowListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                  int pageSize, LoadFailure onLoadFailure = LoadFailure::Standard);

    // The reply map the rows read their records from ("" when absent).
    QString mapyomu(const QString& key) const { return mapLookup(m_reply, key); }
    const ReplyMap& reply() const { return m_reply; }

    PagedList list;
    const RowKind& rowKind() const { return m_rowKind; }
    // The rows of the shown page, var1 .. var`kankaku`.
    QList<RowState> page() const;
    // Whether the list view is up (rows and paging controls shown).
    virtual bool listViewShown() const = 0;

    // A paging button pressed in the list view.
    PagedList::Move onPaging(PagedList::Button b);
    // A row's button pressed in the list view.
    virtual void onRowButton(int n, const QString& button) = 0;
    // The pointer over a row's button, or off it.
    void onRowHover(int n, bool over);
    const HighlightBars& bars() const { return m_bars; }

Q_SIGNALS:
    // The rows and paging controls are to be evaluated again.
    void pageChanged();
    // A highlight bar moved.
    void barsChanged();

protected:
    void setReply(const ReplyMap& reply) { m_reply = reply; }
    void clearReply() { m_reply.clear(); }

    // The paged list asks for a block re-read (`myomi`) or a redisplay (`myomiato`).
    virtual void blockReadWanted() {}
    virtual void redisplayWanted() {}

    QString setting(const QString& key) const;
    // Row n shows a record and the button is enabled on it, and the list is not busy.
    bool rowButtonActs(int n, const QString& button) const;
    Record record(int n) const;
    // Advances the highlight bars one step; screens call it from tick().
    void tickBars();

private:
    const RowKind& m_rowKind;
    ReplyMap m_reply;
    HighlightBars m_bars;
};

} // namespace kaden

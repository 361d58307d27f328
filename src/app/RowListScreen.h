#pragma once
#include "util/Export.h"
#include "HighlightBar.h"
#include "ListRow.h"
#include "PagedList.h"
#include "app/Screen.h"
#include "net/ReplyMap.h"

namespace kaden {

// Base of every screen that shows records in row panels, and the one read
// loop of every list: read -> first display -> page -> re-read. A list
// screen gives its kind of row (a RowKind table), its page size, and the
// read of a block (buildRead); its own State enum names the states that
// play the loop's parts (see ListScreen). ListRowsView shows the rows and
// paging controls.
//
// A list read in one reply (the refund history: 10 rows, one read) or in
// one block (the pending applications: 20 a page) simply leaves `maintotal`
// at 0, and the paging controls never show past the block.
class KADEN_EXPORT RowListScreen : public Screen {
    Q_OBJECT
public:
    // The parts the states of a list play in its read loop.
    enum class Part {
        closed,
        go,       // first read sent
        loop,     // waiting for the first block
        list,     // the list view waits
        myomi,    // block re-read sent
        loop2,    // waiting for the re-read
        myomiato, // rows and paging controls evaluated again
        back,     // where a read with nothing to show returns to
        form,     // a search form waits (lists with one)
    };

    RowListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows, int pageSize,
                  LoadFailure onLoadFailure = LoadFailure::Standard);

    // The reply map the rows read their records from ("" when absent).
    QString mapyomu(const QString& key) const { return mapLookup(m_reply, key); }
    const ReplyMap& reply() const { return m_reply; }
    // Counts every change of the reply held (a block read in, a clear): a
    // view sized to the block's values fits them again when it moves.
    int replyChanges() const { return m_replyChanges; }

    PagedList list;
    const RowKind& rowKind() const { return m_rowKind; }
    // The notice of an empty list, and its colours after a first read and a re-read.
    static QString noDataText();
    static constexpr quint32 kEmptyFirstReadRgb = 0x990000;
    static constexpr quint32 kEmptyRereadRgb = 0xCC0000;
    // The rows of the shown page, var1 .. var`kankaku`.
    QList<RowState> page() const;
    // Whether the list view is up (rows and paging controls shown).
    bool listViewShown() const;
    // The last read failed after it started: what the list shows is not
    // what the head office holds (never to be shown as an empty list).
    bool lastReadFailed() const { return m_lastReadFailed; }
    void close() override;

    // A paging button pressed in the list view.
    PagedList::Move onPaging(PagedList::Button b);
    // A row's button pressed in the list view.
    virtual void onRowButton(int n, const QString& button) = 0;
    // The pointer over a row's button, or off it.
    void onRowHover(int n, bool over);
    const HighlightBars& bars() const { return m_bars; }

    // The list written out as a CSV file: every record of the current search
    // or list, not only the page, read block by block (lists read in one
    // reply are written from it), one column per heading, then written at
    // once with QSaveFile. Only from the list view while nothing else is
    // read; false when it did not start.
    struct CsvColumn {
        QString field; // a row field of the row kind
        QString heading;
    };
    bool startCsvExport(const QString& path, const QList<CsvColumn>& columns);
    // Stops reading; nothing is written.
    void cancelCsvExport();
    bool csvExporting() const { return m_csv.active; }
    // Records read so far, and of how many.
    int csvDone() const { return m_csv.done; }
    int csvTotal() const { return m_csv.total; }
    static QString csvSavedText(int records);
    static QString csvNotSavedText();
    static QString csvCancelledText();

Q_SIGNALS:
    // The rows and paging controls are to be evaluated again.
    void pageChanged();
    // A highlight bar moved.
    void barsChanged();
    // The CSV export started, read a block or ended.
    void csvChanged();

protected:
    // The screen's own state that plays `part` (-1: none).
    virtual int stateOf(Part part) const = 0;
    bool standsIn(Part part) const { return stateValue() == stateOf(part); }
    // Moves to the state that plays `part` (the screen's enter(State)).
    void enterPart(Part part) { enterWaitState(stateOf(part)); }
    // Runs the entry of a loop state; false for the screen's other states.
    bool enterListState(int s);
    // The read of the current block (`list.mainbase`): request(command) and
    // the fields, in the order the head office expects. send() follows.
    virtual void buildRead() = 0;
    // A first read is about to go out.
    virtual void readStarting() {}
    // The list view is shown: its header.
    virtual void showListHeader() {}
    // A read that failed after it started (the channel has told the user):
    // back where an empty read goes, not busy. A screen whose form refills
    // itself on entry keeps what was typed for the same press to send again.
    virtual void readFailed(bool first);
    // A read without records: shown as an empty list without a notice
    // (true), or told with the notice "no data" in `rgb` (false).
    virtual bool showsEmptyRead(bool first) const { Q_UNUSED(first); return false; }
public:
    // What the list holds, in the name its CSV file is offered under.
    virtual QString csvName() const { return instanceName(); }
protected:
    virtual quint32 emptyReadRgb(bool first) const { return first ? kEmptyFirstReadRgb : kEmptyRereadRgb; }
    // Advances the bars.
    void tick() override;

    void setReply(const ReplyMap& reply) {
        m_reply = reply;
        ++m_replyChanges;
    }
    void clearReply() {
        m_reply.clear();
        ++m_replyChanges;
    }
    // After a read: takes the reply. A first read opens the first page; a
    // re-read keeps the page the paging action chose. False when there is
    // nothing to show; the notice (the head office's reason, or "no data")
    // is shown then.
    bool takeListReply(bool first);

    virtual QString setting(const QString& key) const;
    // A notice of the list (a refusal, an empty list): the application's box
    // unless the list shows its notices elsewhere.
    virtual void listNotice(const QString& text, quint32 rgb);
    // The text of an empty list after a first read or a re-read.
    virtual QString emptyListText(bool first) const { return noDataText(); }
    // Row n shows a record and the button is enabled on it, and the list is not busy.
    bool rowButtonActs(int n, const QString& button) const;
    Record record(int n) const;
    // Advances the highlight bars one step.
    void tickBars();

private:
    struct CsvRun {
        bool active = false;
        QString path;
        QList<CsvColumn> columns;
        QByteArray text;
        int base = 0;  // mainbase of the block being read
        int done = 0;
        int total = 0;
    };
    // The rows of one block (records 1..count of the reply) as CSV lines.
    void csvTake(const KeyReader& mapyomu, int base, int count);
    void csvReadNext();
    void csvTakeReply();
    void csvEnd(const QString& notice, quint32 rgb);

    const RowKind& m_rowKind;
    ReplyMap m_reply;
    int m_replyChanges = 0;
    bool m_lastReadFailed = false;
    HighlightBars m_bars;
    CsvRun m_csv;
};

// A list screen on its own State enum, which names the loop's states
// closed, go, loop, list, myomi, loop2 and myomiato; `Derived::kBack` is
// where a read with nothing to show returns to, and `Derived::kForm`, where
// there is one, the state its search form waits in. Base is RowListScreen
// or a list base on top of it.
template <class Derived, class Base = RowListScreen>
class ListScreen : public Base {
public:
    using Base::Base;
    void enterWaitState(int s) override { static_cast<Derived*>(this)->enter(typename Derived::State(s)); }

protected:
    int stateOf(RowListScreen::Part part) const override {
        using S = typename Derived::State;
        using P = RowListScreen::Part;
        switch (part) {
        case P::closed:
            return int(S::closed);
        case P::go:
            return int(S::go);
        case P::loop:
            return int(S::loop);
        case P::list:
            return int(S::list);
        case P::myomi:
            return int(S::myomi);
        case P::loop2:
            return int(S::loop2);
        case P::myomiato:
            return int(S::myomiato);
        case P::back:
            return int(Derived::kBack);
        case P::form:
            if constexpr (requires { Derived::kForm; })
                return int(Derived::kForm);
            else
                return -1;
        }
        return -1;
    }
};

} // namespace kaden

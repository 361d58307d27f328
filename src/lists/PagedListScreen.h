#pragma once
#include "util/Export.h"
#include "ListRules.h"
#include "RowListScreen.h"

namespace kaden {

// What the contract list and the customer search have in common on top of
// their rows: a search form whose searches each have a minimum length, a
// list read of one block of contracts from `kakidashix8.cgi`, and the
// states from the read to the list view and its re-reads. Each screen
// declares its own State enum and names here which of its states play
// which part; the states of its form stay its own.
class KADEN_EXPORT PagedListScreen : public RowListScreen {
    Q_OBJECT
public:
    static constexpr int pageSize = 16;

    // The screen's own numbers of the states the list part moves through.
    struct ListStates {
        int closed;
        int form;     // the search form waits
        int go;       // list read sent
        int loop;     // waiting for the first block
        int list;     // the list view waits
        int myomi;    // block re-read sent
        int loop2;    // waiting for the re-read
        int myomiato; // rows and paging controls evaluated again
        int back;     // where a read with nothing to show returns to
    };

    // The list states of a State enum that names them so; `back` is the screen's own.
    template <class State> static ListStates statesOf(State back) {
        return {int(State::closed), int(State::form),     int(State::go),
                int(State::loop),   int(State::list),     int(State::myomi),
                int(State::loop2),  int(State::myomiato), int(back)};
    }

    PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                    QList<lists::SearchKind> searches, bool sendsMaenen, const ListStates& states);

    const QList<lists::SearchKind>& searches() const { return m_searches; }
    bool listViewShown() const override;
    void close() override;

    // Values of the read.
    QString ango, kaiinidwa, imanen, tannen, maenen;
    QString command, kensakugowa, dorewo, hyouzibun;

protected:
    // Moves to one of the screen's states (its enter(State)).
    virtual void enterState(int s) = 0;
    // Runs the entry of a list state; false for the screen's other states.
    bool enterListState(int s);
    // The list header besides its title `kenskuhyouzi`.
    virtual void showListHeader() = 0;
    // A search's first read is about to go out.
    virtual void searchStarting() {}
    // Advances the bars and waits for the list reads.
    void tick() override;

    // Opening: shown, `ango` read, no search, paging reset, busy over the parent.
    void openList();
    // A press or Enter on a search field or its button while the form waits:
    // checks the length and sends the first read. False for other names.
    bool searchPressed(const QString& fieldOrButton);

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
    void blockReadWanted() override { enterState(m_states.myomi); }
    void redisplayWanted() override { enterState(m_states.myomiato); }

    QList<lists::SearchKind> m_searches;
    bool m_sendsMaenen;
    ListStates m_states;
};

} // namespace kaden

#pragma once
#include "PagedListScreen.h"
#include "app/FormTable.h"

namespace kaden {

// The contract list and search screen `ichiranmc`, a panel of the main menu
// shown in the menu's state `go`. A search form (counts, decade and year
// selectors, six searches, write-outs) and a list view of 16 contract rows
// over the paged list. Its rows open the confirmation, the refund
// registration and the refund history as child screens.
class KADEN_EXPORT ContractListScreen : public ListScreen<ContractListScreen, PagedListScreen> {
    Q_OBJECT
    friend ListScreen;
public:
    enum class State {
        closed,
        opening,
        kazuyomu, // count read sent
        kazuloop, // waiting for the counts
        stopmae,  // form set-up
        form,     // the search form waits
        go,       // list read sent
        loop,     // waiting for the first block
        list,     // the list view waits
        myomi,    // block re-read sent
        loop2,    // waiting for the re-read
        myomiato, // rows and paging controls evaluated again
    };
    Q_ENUM(State)
    // Where a read with nothing to show returns to, and where the search form waits.
    static constexpr State kBack = State::stopmae;
    static constexpr State kForm = State::form;

    ContractListScreen(App* app, Screen* mainMenu);
    ~ContractListScreen() override;

    // The main menu opens the screen (its state `go`); close() discards it.
    void start() override;
    void enter(State s);
    State state() const { return State(stateValue()); }

    // Handlers the view calls. Buttons and selectors arrive as
    // fields.userPress()/userChoose(); these are for the rows.
    void onRowButton(int n, const QString& button) override;
    // Enter (key code 13) in a search field or on its button.
    void onEnterKey(const QString& fieldOrButton);

    // Values of the form and those handed to child screens.
    QString year, startnen;
    QString nendawa, tukiwa, commandb;
    QString kensutotal, nentotal;
    // Shown for a count the head office did not give.
    static QString unknownCountText() { return QStringLiteral("不明"); }
    QString namedawa, idnowa, nenwa, nendo1, nendo2, makermei, syouhinmei, hatnamewa, ruikeimodoshi;
    // Range of the form, and the one taken into the list header by a read.
    QString rangeFrom, rangeTo, headerFrom, headerTo;

    // The count reply, kept apart from the list's reply map.
    QString countyomu(const QString& key) const { return mapLookup(m_counts, key); }

    // A value handed to the child screens, by its name.
    QString value(const QString& name) const;
    void setValue(const QString& name, const QString& v);

    static QString instance() { return QStringLiteral("ichiranmc"); }
    // Controls of both views; the searches in their focus order.
    static const FormTable& formTable();

private:
    void showSearchHeader() override;
public:
    // 「契約一覧_<the search or the years>_<the decades>」
    QString csvName() const override;
protected:
    // The range shown over the list is the one of the search sent.
    void readStarting() override;
    QString* valueSlot(const QString& name);
    // What a row's child screen is started with: the row's hand-over and the member.
    Values handOverValues() const;
    void childFinished(Screen* child, const Outcome& outcome) override;

    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void sendCountRead();
    void setUpForm();
    // Sets commandb, nendawa (and tukiwa) and starts the write-out panel.
    void startWriteOut(const QString& panel, const QString& cmd, bool withMonth);
    void closeToMenu();

    ReplyMap m_counts;
    QString m_month; // the month field between set-ups
};

} // namespace kaden

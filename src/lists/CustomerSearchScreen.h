#pragma once
#include "util/Export.h"
#include "PagedListScreen.h"
#include "app/FormTable.h"

namespace kaden {

// The customer search `kensakumc` of the registration screen: looks the
// customer up among the member's earlier contracts (four searches over one
// decade). It is started with the form's tname, fkana, denwa and yubin and
// finishes with the chosen customer (tname, sumai, denwa, yubin, fkana).
class KADEN_EXPORT CustomerSearchScreen : public ListScreen<CustomerSearchScreen, PagedListScreen> {
    Q_OBJECT
    friend ListScreen;
public:
    enum class State {
        closed,
        opening,
        kazuskip, // form set-up
        form,     // the search form waits
        go,       // list read sent
        loop,
        list, // the list view waits
        myomi,
        loop2,
        myomiato,
    };
    Q_ENUM(State)
    // Where a read with nothing to show returns to, and where the search form waits.
    static constexpr State kBack = State::kazuskip;
    static constexpr State kForm = State::form;

    CustomerSearchScreen(App* app, Screen* registration);

    // The registration screen's search button opens it.
    void start() override;
    void enter(State s);
    State state() const { return State(stateValue()); }

    void onRowButton(int n, const QString& button) override;

    static QString instance() { return QStringLiteral("kensakumc"); }
    static const FormTable& formTable();

protected:
    void readFailed(bool first) override;

private:
    void showSearchHeader() override;
public:
    QString csvName() const override { return QStringLiteral("顧客検索_") + hyouzibun; }
protected:
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    void closeToRegistration();

    bool m_keepSearch = false; // the next form keeps the typed search words
};

} // namespace kaden

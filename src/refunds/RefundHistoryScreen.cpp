/*
 * Lists the refund claims of one contract and opens a claim's detail from its row. start() takes
 * over the contract's values and enters go, and enter() offers every state to the list base before
 * acting on it here. A row press keeps the claim in idnowax and nenwax and starts the child, whose
 * closing can lead back to a new read through myomi. The request, the header and the hand-over all
 * draw on the members filled in start(), so these must be set before the first enter().
 */
#include "RefundHistoryScreen.h"

#include "RefundComputation.h"
#include "app/App.h"
#include "app/HandOvers.h"
#include "app/FormBuilders.h"

namespace kaden {

namespace {

// Ties reply keys to row fields: hamakerwa is worked out from hayobi4, and hsyoukikan is put
// together from hayobim, hayobin and hayobio. In the button's pairs the first name is the target,
// the second the record key it is filled from.
RowKind makeRow() {
    RowKind k;
    k.fields = {
        RowField::ordinal(),
        {QStringLiteral("hamakerwa"),
         [](const Record& r) { return RepairTypeSelector::repairText(r[QStringLiteral("hayobi4")]); }},
        RowField::key(QStringLiteral("hayobil")),
        RowField::amount(QStringLiteral("hayobi3")),
        RowField::key(QStringLiteral("hayobig")),
        RowField::date(QStringLiteral("hsyoukikan"), QStringLiteral("hayobim"), QStringLiteral("hayobin"),
                       QStringLiteral("hayobio"))};
    k.buttons = {{QStringLiteral("modoshibutton"),
                  0xCC0000,
                  {},
                  {{QStringLiteral("idnowax"), QStringLiteral("hayobil")},
                   {QStringLiteral("nenwax"), QStringLiteral("hayobim")}},
                  QStringLiteral("hahyouzimc")}};
    return k;
}

} // namespace

// Built once on the first call and kept for the whole run, so the reference given to the
// ListScreen constructor stays valid.
const RowKind& RefundHistoryScreen::rowKind() {
    static const RowKind k = makeRow();
    return k;
}

const FormTable& RefundHistoryScreen::formTable() {
    using namespace form;
    static const FormTable t = {shown("namaewa", "会員名"),      shown("hatname", "お客様名"),
                                shown("makermei", "メーカー"),   shown("syouhinmei", "商品名"),
                                cancel(button("owaributton", "閉じる")), button("topbutton", "トップへ")};
    return t;
}

RefundHistoryScreen::RefundHistoryScreen(App* app, Screen* contractList)
    : ListScreen(QStringLiteral("haraikakuninmc"), app, contractList, rowKind(), rowCount) {
    connect(&fields, &Fields::pressed, this, &RefundHistoryScreen::onPressed);
}

void RefundHistoryScreen::start() {
    open(); // the contract list is busy until this list closes
    ango = setting(QStringLiteral("ango"));
    const ContractRowHandOver row = ContractRowHandOver::of(handOver());
    kaiinidwa = row.kaiinidwa;
    idnowa = row.idnowa;
    namedawa = row.namedawa;
    hatnamewa = row.hatnamewa;
    nendo1 = row.nendo1;
    nendo2 = row.nendo2;
    ruikeimodoshi = row.ruikeimodoshi;
    makermei = row.makermei;
    syouhinmei = row.syouhinmei;
    // Only a starting value: pressing a row replaces it with that claim's hayobim.
    nenwax = setting(QStringLiteral("year"));
    idnowax.clear();
    list.reset();
    clearReply();
    enter(State::go);
}

void RefundHistoryScreen::enter(State s) {
    // A state the list base takes ends here, so the lines below must not be relied on for list
    // states.
    if (enterListState(int(s))) return;
    setStateValue(int(s));
    if (s == State::owari) {
        clearReply();
        finish({Outcome::Kind::closed});
    }
}

void RefundHistoryScreen::buildRead() {
    request(QStringLiteral("haraiyomu"));
    channel.add(QStringLiteral("kaiinidwa"), kaiinidwa);
    channel.add(QStringLiteral("idnowa"), idnowa);
    channel.add(QStringLiteral("nendo1"), nendo1);
    channel.add(QStringLiteral("nendo2"), nendo2);
}

// Filled from the hand-over and not from the reply, so the header does not depend on any claim
// being found.
void RefundHistoryScreen::showListHeader() {
    fields.set(QStringLiteral("namaewa"), namedawa);
    fields.set(QStringLiteral("hatname"), hatnamewa);
    fields.set(QStringLiteral("makermei"), makermei);
    fields.set(QStringLiteral("syouhinmei"), syouhinmei);
}

void RefundHistoryScreen::onRowButton(int n, const QString& buttonName) {
    if (!rowButtonActs(n, buttonName)) return;
    const RowButton* button = rowKind().button(buttonName);
    // A row with hayobil 57 and hayobim 2024 gives idnowax "57" and nenwax "2024". Both must be
    // set before startChild() copies them into the child's values.
    applyHandover(*button, record(n), [this](const QString& target, const QString& v) {
        if (target == QLatin1String("idnowax")) idnowax = v;
        if (target == QLatin1String("nenwax")) nenwax = v;
    });
    startChild(button->opens, {{QStringLiteral("idnowax"), idnowax},
                               {QStringLiteral("nenwax"), nenwax},
                               {QStringLiteral("kaiinidwa"), kaiinidwa},
                               {QStringLiteral("namedawa"), namedawa},
                               {QStringLiteral("ruikeimodoshi"), ruikeimodoshi}});
}

void RefundHistoryScreen::childFinished(Screen* child, const Outcome& outcome) {
    // The detail closed: the claims are read again (a claim it could not find changed nothing).
    if (child->instanceName() == QLatin1String("hahyouzimc") && outcome.kind != Outcome::Kind::cancelled)
        enter(State::myomi);
}

// A negative pointerY leaves the stored position as it was.
void RefundHistoryScreen::onPressed(const QString& name, int pointerY) {
    if (pointerY >= 0) app()->pointerY = pointerY;
    if (name == QLatin1String("owaributton")) {
        if (state() != State::closed) enter(State::owari);
    } else if (name == QLatin1String("topbutton")) {
        // Unlike the close button, this one waits until dame is 0. It calls finish() itself
        // because owari ends with a plain closed that carries no `to` value.
        if (dame != 0) return;
        clearReply();
        finish({Outcome::Kind::closed, {{QStringLiteral("to"), QStringLiteral("top")}}});
    }
}

} // namespace kaden

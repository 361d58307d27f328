/*
 * Describes the rows of the two lists as data: which record keys fill the fields, which buttons a
 * row has and under what condition, and which values a button hands over. Two builder functions
 * assemble the descriptions from shared hand-over lists, and two accessors build each one on first
 * use and then return the same object. Field, button and mark names are the link to the looks in
 * contractRowLook() and customerRowLook(), so a rename has to be made on both sides.
 */
#include "ContractRows.h"

#include "app/App.h"

namespace kaden {

namespace {

// Only the exact text "1" counts as on; an empty setting or any other text is off.
bool on(const KeyReader& setuyomu, const char* key) {
    return setuyomu(QLatin1String(key)) == QLatin1String("1");
}

// The values every child of the contract list reads to find the contract.
QList<Handover> contractKeys() {
    // In each pair the first name is the target value and the second the record key it is read
    // from: a record with snenw "2019" puts "2019" into nenwa.
    return {{QStringLiteral("namedawa"), QStringLiteral("kanri")},
            {QStringLiteral("idnowa"), QStringLiteral("idnow")},
            {QStringLiteral("nenwa"), QStringLiteral("snenw")},
            {QStringLiteral("tukiwa"), QStringLiteral("stuki")}};
}

// The customer a direct registration starts with, under the form's names.
QList<Handover> customer() {
    // Target and record key are the same here, so each value keeps its name on the way to the
    // form.
    QList<Handover> h;
    for (const char* f : {"tname", "sumai", "denwa", "yubin", "fkana"})
        h.append({QLatin1String(f), QLatin1String(f)});
    return h;
}

RowKind makeContractRow() {
    RowKind k;
    // yobihx and hsyoukikan are not read from one key: the first is worked out from kinga and
    // yobih, the second from the three parts hoyuu, hoyut and hoyun.
    k.fields = {
        RowField::ordinal(),
        RowField::key(QStringLiteral("tname")),
        RowField::key(QStringLiteral("yobia")),
        RowField::key(QStringLiteral("hinme")),
        RowField::key(QStringLiteral("sumai")),
        RowField::key(QStringLiteral("yobif")),
        RowField::difference(QStringLiteral("yobihx"), QStringLiteral("kinga"), QStringLiteral("yobih")),
        RowField::date(QStringLiteral("hsyoukikan"), QStringLiteral("hoyuu"), QStringLiteral("hoyut"),
                       QStringLiteral("hoyun"))};
    // Each entry gives name, colour, condition, hand-over and child screen. An empty condition
    // sets no limit, as for kakuninbutton. modoshibutton needs both setuyobiy at "1" and an open
    // registration, directbutton only the latter. harakakubutton compares yobif as text: "0"
    // fails, while "2" passes.
    k.buttons = {
        {QStringLiteral("kakuninbutton"), 0x0066FF, {}, contractKeys(), QStringLiteral("kakuninmc")},
        {QStringLiteral("modoshibutton"), 0xCC0000,
         [](const Record&, const KeyReader& s) { return on(s, "setuyobiy") && registrationOpen(s); },
         contractKeys(), QStringLiteral("modoshimc")},
        {QStringLiteral("harakakubutton"),
         0x009900,
         [](const Record& r, const KeyReader&) { return r[QStringLiteral("yobif")] != QLatin1String("0"); },
         {{QStringLiteral("idnowa"), QStringLiteral("idnow")},
          {QStringLiteral("namedawa"), QStringLiteral("kanri")},
          {QStringLiteral("nendo1"), QStringLiteral("yobi3")},
          {QStringLiteral("nendo2"), QStringLiteral("yobi4")},
          {QStringLiteral("makermei"), QStringLiteral("maker")},
          {QStringLiteral("syouhinmei"), QStringLiteral("hinme")},
          {QStringLiteral("hatnamewa"), QStringLiteral("tname")},
          {QStringLiteral("ruikeimodoshi"), QStringLiteral("yobih")}},
         QStringLiteral("haraikakuninmc")},
        {QStringLiteral("directbutton"),
         0x009900,
         [](const Record&, const KeyReader& s) { return registrationOpen(s); },
         customer(),
         {}},
    };
    k.marks = {{QStringLiteral("hanbaimark"), QStringLiteral("yobi1")},
               {QStringLiteral("mikakuninmark"), QStringLiteral("yobi5")}};
    return k;
}

RowKind makeCustomerRow() {
    RowKind k;
    // Unlike in the contract row, yobia is a date here, put together from snenw, stuki and sniti.
    k.fields = {RowField::ordinal(),
                RowField::key(QStringLiteral("tname")),
                RowField::slashDate(QStringLiteral("yobia"), QStringLiteral("snenw"), QStringLiteral("stuki"),
                                    QStringLiteral("sniti")),
                RowField::key(QStringLiteral("hinme")),
                RowField::key(QStringLiteral("sumai")),
                RowField::date(QStringLiteral("hsyoukikan"), QStringLiteral("hoyuu"), QStringLiteral("hoyut"),
                               QStringLiteral("hoyun"))};
    // No child screen is named: CustomerSearchScreen::onRowButton() collects the handed-over
    // values itself and finishes with them as its outcome.
    k.buttons = {{QStringLiteral("directbutton"),
                  0x009900,
                  {},
                  customer(),
                  {}}};
    return k;
}

} // namespace

const RowKind& contractRow() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const RowKind k = makeContractRow();
    return k;
}

const RowKind& customerRow() {
    static const RowKind k = makeCustomerRow();
    return k;
}

} // namespace kaden

/*
 * Opens a stored contract and lets its fee be recomputed without saving. The opening state takes
 * the row handed over by the list, prepares m_fee and requests the record; kobetuloop waits, and
 * the reply runs fillForm() before form is entered. From then on the form fields hold the working
 * values, which the handlers and m_fee change, while the channel keeps the reply as stored for
 * customerCopy(). The handlers act only in the form state.
 */
#include "ContractConfirmationScreen.h"

#include "ContractRules.h"
#include "CustomerCopy.h"
#include "RegistrationScreen.h"
#include "app/App.h"
#include "app/HandOvers.h"
#include "app/DatePickers.h"
#include "app/FormBuilders.h"
#include "util/Numbers.h"
#include "util/Text.h"

namespace kaden {

namespace {

constexpr quint32 kRefused = 0xFF3300;

// The record fields the form takes from the reply under their own names.
const QStringList& shownFields() {
    // kanri is copied here too but replaced in fillForm(). yobi9, yobi1 and tnenw are left out
    // because they don't go to a field of the same name and are read separately there.
    static const QStringList f = {
        QStringLiteral("tname"), QStringLiteral("sumai"), QStringLiteral("yubin"), QStringLiteral("denwa"),
        QStringLiteral("kanri"), QStringLiteral("snenw"), QStringLiteral("stuki"), QStringLiteral("sniti"),
        QStringLiteral("fkana"), QStringLiteral("bikou"), QStringLiteral("maker"), QStringLiteral("hinme"),
        QStringLiteral("keisi"), QStringLiteral("seiba"), QStringLiteral("kinga"), QStringLiteral("honen"),
        QStringLiteral("hokin"), QStringLiteral("hnitn"), QStringLiteral("hnitt"), QStringLiteral("hniti"),
        QStringLiteral("hoyuu"), QStringLiteral("hoyut"), QStringLiteral("hoyun"), QStringLiteral("yobia"),
        QStringLiteral("yobib"), QStringLiteral("yobic"), QStringLiteral("yobid"), QStringLiteral("yobie")};
    return f;
}

} // namespace

const FormTable& ContractConfirmationScreen::formTable() {
    // The contract's controls keep the input rules of the registration form;
    // only what differs here is set below.
    static const FormTable t = [] {
        const FormTable& reg = RegistrationScreen::formTable();
        // Returns a copy of the registration's entry, so the changes below don't reach the
        // registration's own table. A name not found there becomes a plain text field with an
        // empty label instead of an error.
        auto from = [&reg](const char* name) {
            for (const FieldSpec& s : reg)
                if (s.name == QLatin1String(name)) return s;
            return form::text(QLatin1String(name), QString());
        };
        FormTable f;
        // Tab order: the typed fields first, up to the fee.
        for (const char* name :
             {"yobia",      "tname", "fkana",        "yubin",     "sumai", "denwa", "yobib",     "bikou",
              "hinme",      "maker", "keisi",        "seiba",     "kinga", "hokin", "nencombob", "snenw",
              "tukicomboa", "stuki", "niticomboa",   "sniti",     "honen", "hnitn", "hnitt",     "hniti",
              "hoyuu",      "hoyut", "hoyun",        "yobid",     "yobie", "yobic", "mszei",     "sszei",
              "kanri",      "sibid", "keisanbutton", "tizubutton"})
            f << from(name);
        for (FieldSpec& s : f) {
            if (s.name == QLatin1String("kinga"))
                s.allowed = QStringLiteral("0-9"); // no separators are inserted here
            else if (s.name == QLatin1String("snenw"))
                s.imeOff = true;
            else if (s.name == QLatin1String("niticomboa"))
                s.visibleRows = 14;
            else if (s.name == QLatin1String("keisanbutton"))
                s.label = QStringLiteral("再計算");
            else if (s.name == QLatin1String("yubin"))
                s.ownEnter = false; // no look-up here: Enter moves on
        }
        // The change, cancel and refund buttons stay locked here: nothing has F9.
        f << form::button(QStringLiteral("jikkoubutton"), QStringLiteral("変更"))
          << form::button(QStringLiteral("delbutton"), QStringLiteral("解約"))
          << form::button(QStringLiteral("modoshibutton"), QStringLiteral("払戻"))
          << form::cancel(form::button(QStringLiteral("cancelbutton"), QStringLiteral("閉じる")))
          << form::button(QStringLiteral("hikaebutton"), QStringLiteral("お客様控えを印刷"))
          << form::button(QStringLiteral("pdfbutton"), QStringLiteral("PDFで保存"));
        return f;
    }();
    return t;
}

const QStringList& ContractConfirmationScreen::lockedButtons() {
    static const QStringList b = {QStringLiteral("jikkoubutton"), QStringLiteral("delbutton"),
                                  QStringLiteral("modoshibutton")};
    return b;
}

// The store name is the record's own kanri, whereas the form field kanri holds namedawa from the
// list row. The phone number comes from app()->member(), not from the reply.
PrintSheet ContractConfirmationScreen::customerCopy() const {
    // The reply of the contract read stays in the channel while the form is up.
    return kaden::customerCopy([this](const QString& k) { return channel.mapyomu(k); },
                               channel.mapyomu(QStringLiteral("kanri")), app()->member(QStringLiteral("kaidenwa")));
}

void ContractConfirmationScreen::copySaved(printsheet::Saved outcome) {
    if (outcome == printsheet::Saved::notChosen) return;
    app()->gaid(printsheet::savedText(outcome), outcome == printsheet::Saved::saved ? 0x009900 : 0xCC0000,
                app()->noticeY());
}

ContractConfirmationScreen::ContractConfirmationScreen(App* app, Screen* list)
    : ReadingScreen(QStringLiteral("kakuninmc"), app, list),
      m_fee(FeeReach::confirmation(), [app](const QString& k) { return app->setuyomu(k); }) {
    connect(&fields, &Fields::pressed, this, &ContractConfirmationScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &ContractConfirmationScreen::onChosen);
    connect(&fields, &Fields::entered, this, &ContractConfirmationScreen::onEnterKey);
}

// Both functions capture this and work on the live form, so what m_fee sets is in the fields at
// once. The result mustn't be kept longer than the screen.
FieldAccess ContractConfirmationScreen::access() {
    return {[this](const QString& n) { return fields.value(n); },
            [this](const QString& n, const QString& v) { fields.set(n, v); }};
}

void ContractConfirmationScreen::onEnter(State s) {
    switch (s) {
    case State::idle:
        break;
    case State::opening:
        // Shown once the contract is in.
        openForReads({{"ango", &ango}, {"startnen", &startnen}, {"year", &year}}, {});
        {
            // idnowa, nenwa and tukiwa go into the request below; kaiinidwa and namedawa aren't
            // sent and only fill sibid and kanri in fillForm().
            const ContractRowHandOver row = ContractRowHandOver::of(handOver());
            kaiinidwa = row.kaiinidwa;
            idnowa = row.idnowa;
            nenwa = row.nenwa;
            tukiwa = row.tukiwa;
            namedawa = row.namedawa;
        }
        // This has to come before the reply: open() gives the own-store flag the reach's opening
        // value, and fillForm() then replaces it with the contract's yobi1. Opened after that, it
        // would wipe the contract's flag.
        m_fee.open();
        // Whatever was edited here is dropped when it finishes; the list
        // reads its page again.
        request(QStringLiteral("keiyakukobetuyomu"))
            .waitIn(State::kobetuloop)
            .needs(QStringLiteral("tname"))
            .noticeRgb(kRefused)
            .onReply([this] {
                fillForm();
                enter(State::form);
            });
        channel.add(QStringLiteral("idnowa"), idnowa);
        channel.add(QStringLiteral("nenwa"), nenwa);
        channel.add(QStringLiteral("tukiwa"), tukiwa);
        if (!send()) finish(); // the channel has said so
        break;
    case State::kobetuloop:
        break;
    case State::form:
        // While dame is nonzero, list choices, the map button and closing are ignored, so it is
        // cleared before the form is shown.
        dame = 0;
        for (const QString& b : lockedButtons())
            fields.setEnabled(b, false);
        setShown(true);
        Q_EMIT changed();
        break;
    }
}

void ContractConfirmationScreen::fillForm() {
    for (const QString& f : shownFields())
        fields.set(f, channel.mapyomu(f));
    // yobi9 holds both taxes joined by a comma: "120,30" gives 120 to mszei and 30 to sszei, and
    // an empty value gives 0 to both.
    const auto [mszei, sszei] = FeeComputation::splitYobi9(channel.mapyomu(QStringLiteral("yobi9")));
    fields.set(QStringLiteral("mszei"), mszei);
    fields.set(QStringLiteral("sszei"), sszei);
    m_fee.setOwnStoreFlag(channel.mapyomu(QStringLiteral("yobi1")));
    tnenw = channel.mapyomu(QStringLiteral("tnenw"));
    // With year at 2024 a tnenw of 2023 passes (2023 < 2023 is false) and 2022 brings the notice.
    // It is only a notice: the form still opens and the fee can still be recomputed.
    if (num(tnenw) < num(year) - 1)
        app()->gaid(QStringLiteral("前前年の登録データの変更処理はできません。"), kRefused, app()->noticeY());
    // Must follow the loop above, which has already put the reply's own kanri into this field.
    fields.set(QStringLiteral("kanri"), namedawa);
    fields.set(QStringLiteral("sibid"), kaiinidwa);

    fields.setItems(QStringLiteral("nencombob"), pickers::yearItems(year, startnen));
    fields.setItems(QStringLiteral("tukicomboa"), pickers::monthItems());
    fields.setItems(QStringLiteral("niticomboa"), pickers::dayItems());
}

void ContractConfirmationScreen::onEnterKey(const QString& field) {
    if (state() == State::form && field == QLatin1String("hokin")) m_fee.onFeeEnter(access(), dame != 0);
}

void ContractConfirmationScreen::onPressed(const QString& name, int pointerY) {
    if (state() != State::form) return;
    // A negative pointerY leaves the last stored position in place.
    if (pointerY >= 0) app()->pointerY = pointerY;
    if (name == QLatin1String("keisanbutton")) {
        m_fee.computeByHand(access(),
                         [this](const QString& t, quint32 rgb) { app()->gaid(t, rgb, app()->noticeY()); });
    } else if (name == QLatin1String("tizubutton")) {
        if (dame != 0 || fields.value(QStringLiteral("sumai")).isEmpty()) return;
        // The text returned by syori() is written back first, so the form shows exactly the
        // address the map search gets.
        const QString address = syori(fields.value(QStringLiteral("sumai")));
        fields.set(QStringLiteral("sumai"), address);
        app()->openMapSearch(address);
    } else if (name == QLatin1String("cancelbutton")) {
        if (dame == 0) finish();
    }
}

// The lists copy and don't compute: choosing a month writes stuki, hnitt and hoyut together. hoyuu
// isn't in the table, so a year choice leaves the end year as it is.
void ContractConfirmationScreen::onChosen(const QString& name, int index) {
    if (state() != State::form || dame != 0) return;
    // No end date is worked out here: the stored one stays unless a list sets it.
    static const pickers::ChoiceCopies copies = {
        {QStringLiteral("nencombob"), {QStringLiteral("snenw"), QStringLiteral("hnitn")}},
        {QStringLiteral("tukicomboa"), {QStringLiteral("stuki"), QStringLiteral("hnitt"), QStringLiteral("hoyut")}},
        {QStringLiteral("niticomboa"), {QStringLiteral("sniti"), QStringLiteral("hniti"), QStringLiteral("hoyun")}},
    };
    pickers::copyChoice(fields, copies, name, index);
}

} // namespace kaden

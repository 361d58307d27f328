/*
 * Runs the contract registration form from opening to the done panel as a state machine: enter()
 * moves to a state and onEnter() does that state's work, often by sending a request whose handlers
 * pick the next state. The usual path is opening, stopmae (the form in use), tyoufukuloop
 * (duplicate check), tyoufuku if the clerk must be asked, sending, reward and owarimae (the done
 * panel). A send with no clear outcome goes through kakunin, which asks the server what became of
 * it. The form's fields are the shared state: watchers read them, m_fee works on them through
 * access(), and requests are built from them.
 */
#include "RegistrationScreen.h"

#include "ContractRules.h"
#include "CustomerCopy.h"
#include "PostalCodeWatcher.h"
#include "YearWatcher.h"
#include "app/App.h"
#include "app/DatePickers.h"
#include "app/FormDraft.h"
#include "app/QuestionPanel.h"
#include "app/FormBuilders.h"
#include "app/WarrantyNumber.h"
#include "util/Numbers.h"
#include "util/Text.h"

namespace kaden {

namespace {

// Red for outcomes the clerk must act on or know about: a contract or reward not stored, a result
// that cannot be found out, a copy not saved. Refused presses use kRefusedRgb and successes
// kGuidanceRgb.
constexpr quint32 kWarningRgb = 0xCC0000;

// The fields a chosen date item goes into.
const pickers::ChoiceCopies& dateCopies() {
    // A choice is written to the application date and to the start date together, so the cover
    // starts on the application day unless the start fields are edited afterwards. Choosing a
    // month, for example, fills both stuki and hnitt.
    static const pickers::ChoiceCopies c = {
        {QStringLiteral("nencombob"), {QStringLiteral("snenw"), QStringLiteral("hnitn")}},
        {QStringLiteral("tukicomboa"), {QStringLiteral("stuki"), QStringLiteral("hnitt")}},
        {QStringLiteral("niticomboa"), {QStringLiteral("sniti"), QStringLiteral("hniti")}},
    };
    return c;
}

} // namespace

// The watchers get this screen's own fields and report by signal, so the connections below are
// where their findings reach the form. A watcher signal left unconnected would be lost without any
// error.
RegistrationScreen::RegistrationScreen(App* app, Screen* parent)
    : StateScreen(QStringLiteral("tourokumc"), app, parent),
      m_fee(FeeReach::registration(), [app](const QString& key) { return app->setuyomu(key); }) {
    // The watchers read the form and report what they found; the form
    // writes its own fields.
    m_ubinmc = new PostalCodeWatcher(app, this, fields);
    connect(m_ubinmc, &PostalCodeWatcher::codeTidied, this,
            [this](const QString& yubin) { fields.set(QStringLiteral("yubin"), yubin); });
    connect(m_ubinmc, &PostalCodeWatcher::addressFound, this,
            [this](const QString& sumai) { fields.set(QStringLiteral("sumai"), sumai); });
    connect(m_ubinmc, &PostalCodeWatcher::messageChanged, this,
            [this](const QString& text) { fields.set(PostalCodeWatcher::messageField(), text); });
    m_checkmc = new YearWatcher(app, this, fields);
    connect(m_checkmc, &YearWatcher::applicationYearChanged, this, [this](const QString& year) {
        // A new application year: the start year follows, the end and the
        // period are chosen again.
        fields.set(QStringLiteral("hnitn"), year);
        fields.set(QStringLiteral("hoyuu"), QString());
        fields.set(QStringLiteral("honen"), QString());
    });
    // The draft gets the same table the form is built from, and calls back here after a restore
    // because writing the fields alone would leave the watcher and m_fee with their earlier state.
    FormDraft::Hooks hooks;
    hooks.restored = [this](const Values&) {
        // The watcher takes the restored code as seen, so that it does not
        // look the address up over the restored one; the product's limit
        // and the period switch follow the restored fields.
        m_ubinmc->start();
        m_fee.takeHandOver(access());
        m_fee.setLocked(false);
        Q_EMIT changed();
    };
    m_draft = new FormDraft(app, this, formTable(), hooks);
    m_tyoufukumc = new QuestionPanel(QStringLiteral("tyoufukumc"), app, this, QStringLiteral("このまま登録する"),
                                     QStringLiteral("入力に戻る"));
    // An answer counts only while the question is the current state. One that arrives in another
    // state is ignored, so it cannot start a second send or pull the screen back to the form.
    connect(m_tyoufukumc, &QuestionPanel::answered, this, [this](bool yes) {
        if (state() != State::tyoufuku) return;
        if (yes)
            enter(State::sending);
        else
            enter(State::stopmae); // back to the form, every entry as it was
    });
    connect(&fields, &Fields::pressed, this, &RegistrationScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &RegistrationScreen::onChosen);
    connect(&fields, &Fields::entered, this, &RegistrationScreen::onEntered);
    connect(&fields, &Fields::left, this, &RegistrationScreen::onLeft);
}

// One table serves the form, the draft and fillForm, which empties the entries of kind text on
// opening. The names matter beyond the screen: registrationFields reads values by these names and
// sends them under the same names, so renaming a field here changes the request too.
const FormTable& RegistrationScreen::formTable() {
    using namespace form;
    static const FormTable table = {
        // The clerk's own entries, in tab order.
        text("yobia", "保証書番号", warranty::kNumberCharacters, 0, kTyped, true),
        text("tname", "お客様名"),
        text("fkana", "フリガナ"),
        // Enter looks the address up.
        ownEnter(text("yubin", "郵便番号", "0-9\\-", 8, kTyped, true)),
        text("sumai", "住所"),
        text("denwa", "電話番号", "0-9\\-", 0, kTyped, true),
        text("yobib", "補足"),
        text("bikou", "備考"),
        text("hinme", "商品名", "", 0, kFilled),
        text("maker", "メーカー", "", 0, kFilled),
        text("keisi", "型式", "", 0, kTyped, true),
        text("seiba", "製造番号", "", 0, kTyped, true),
        // Digits; the separators that leaving the field inserts stay editable.
        // Ten digits at most, 13 characters once grouped (9,999,999,999 yen).
        amount(text("kinga", "購入価格", "0-9,", contract::kPriceCharacters, kTyped, true), contract::kPriceDigits),
        list("zyumokucombo", "商品一覧", 20),
        list("zyumokucombob", "メーカー一覧", 20),
        spokenAs(list("nencombob", "申込日", 12), "申込日 年"),
        datePart(text("snenw", "年", "0-9", 4, kFilled), "申込日 年", 4),
        spokenAs(list("tukicomboa", "月", 8), "申込日 月"),
        datePart(text("stuki", "月", "0-9", 0, kFilled), "申込日 月", 2),
        spokenAs(list("niticomboa", "日", 10), "申込日 日"),
        datePart(text("sniti", "日", "0-9", 0, kFilled), "申込日 日", 2),
        datePart(text("hnitn", "保証開始日", "0-9", 0, kFilled), "保証開始日 年", 4),
        datePart(text("hnitt", "月", "0-9", 0, kFilled), "保証開始日 月", 2),
        datePart(text("hniti", "日", "0-9", 0, kFilled), "保証開始日 日", 2),
        button("playbutton", "保証期間を選ぶ"),
        sizedFor(text("honen", "保証期間", "0-9", 0, kFilled), 2),
        datePart(text("hoyuu", "保証終了日", "0-9", 0, kFilled), "保証終了日 年", 4),
        datePart(text("hoyut", "月", "0-9", 0, kFilled), "保証終了日 月", 2),
        datePart(text("hoyun", "日", "0-9", 0, kFilled), "保証終了日 日", 2),
        // Enter computes the fee split.
        ownEnter(text("hokin", "保証料", "0-9", 0, kFilled)),
        button("keisanbutton", "計算"),
        text("yobid", "主手数料", "0-9", 0, kFilled),
        text("yobie", "副手数料", "0-9", 0, kFilled),
        shown("yobi6", "自店登録料"),
        text("yobic", "純保険料", "0-9", 0, kFilled),
        shown("mszei", "保証料の消費税"),
        shown("sszei", "副手数料の消費税"),
        shown("seigenwa", "保証の制限"),
        shown("kanri", "会員名"),
        shown("sibid", "会員ID"),
        label("yubinmes"),
        button("yubinkakuninbutton", "住所を検索"),
        button("tizubutton", "地図"),
        button("kensakubutton", "顧客検索"),
        primary(button("jikkoubutton", "登録する")),
        cancel(button("cancelbutton", "キャンセル")),
        // The done panel.
        shown("daresore", "会員名"),
        // The stored contract's number from the reply, for the customer's copy.
        shown("idnow", "契約番号"),
        button("tudukebutton2", "同じお客様で続けて登録"),
        button("tudukebutton", "新しいお客様を登録"),
        button("syuryoubutton", "終了"),
        button("hikaebutton", "お客様控えを印刷"),
        button("pdfbutton", "PDFで保存"),
    };
    return table;
}

// Emptied when the same customer registers another product. Name, address, phone and postal code
// stay, and so do the application year and month and the start and end months; the application day
// goes, so it has to be chosen again.
const QStringList& RegistrationScreen::sameCustomerEmpties() {
    static const QStringList names = {
        "sniti", "bikou", "maker", "hinme", "keisi", "seiba", "kinga", "honen",    "hokin", "hnitn", "hniti",
        "hoyuu", "hoyun", "yobia", "yobib", "yobic", "yobid", "yobie", "seigenwa", "yobi6", "mszei", "sszei"};
    return names;
}

// Emptied for a new customer: the customer's own fields and the whole application date go as well.
// The contract number idnow is in neither list, so the form still holds the last one;
// registrationFields sends an empty number regardless.
const QStringList& RegistrationScreen::newCustomerEmpties() {
    static const QStringList names = {
        "tname", "sumai", "yubin", "denwa", "snenw", "stuki", "sniti", "fkana",    "bikou", "maker",
        "hinme", "keisi", "seiba", "kinga", "honen", "hokin", "hnitn", "hnitt",    "hniti", "hoyuu",
        "hoyut", "hoyun", "yobia", "yobib", "yobic", "yobid", "yobie", "seigenwa", "yobi6",
        // The taxes go with the fee they were computed from.
        "mszei", "sszei"};
    return names;
}

// Fields whose text goes through freeText before it is sent. sendContract and both duplicate
// checks use this one list, so model and serial are compared in the same form in which they are
// stored. A field treated in one place and not in the others could make a stored contract look
// absent.
const QStringList& RegistrationScreen::freeTextFields() {
    static const QStringList names = {"sumai", "yobib", "bikou", "keisi", "seiba", "tname", "fkana"};
    return names;
}

FieldAccess RegistrationScreen::access() {
    return FieldAccess::of(fields);
}

// Two names are held by App itself and not among the member values, so they are picked out first;
// other names are passed on to member().
QString RegistrationScreen::memberValue(const QString& name) const {
    if (name == QLatin1String("namedawa")) return app()->namedawa;
    if (name == QLatin1String("kaiinidwa")) return app()->idwa;
    return app()->member(name);
}

// A negative y means no usable position and falls back to the application's own notice height.
// onPressed passes the pointer height less 100, so a press at 60 gives -40 and lands on the
// default, while a press at 300 shows the notice at 200.
void RegistrationScreen::notice(const QString& text, quint32 rgb, int y) {
    app()->gaid(text, rgb, y >= 0 ? y : app()->noticeY());
}

QString RegistrationScreen::periodLabel() const { return m_fee.periodLabel(); }

// ---- states ----

const QList<RegistrationScreen::State>& RegistrationScreen::sendingStates() {
    // States in which the form is frozen, from the accepted press to the outcome. The question
    // state tyoufuku belongs here: the entries the clerk is asked about must be the ones that are
    // then sent. A new state on the sending path has to be added, or the form becomes editable in
    // the middle of it.
    static const QList<State> states = {State::tyoufukuloop, State::tyoufuku, State::sending, State::loop2,
                                        State::reward,       State::loop3,    State::kakunin};
    return states;
}

void RegistrationScreen::start() {
    // Starting a screen that is already open does nothing, so entries in progress are not replaced
    // by a new hand-over.
    if (!idle()) return;
    m_entry = RegistrationEntry::of(handOver());
    m_entryTaken = false;
    enter(State::opening);
}

// The work of a state is done on entering it, so moving to tyoufukuloop, sending, reward or
// kakunin is itself what sends the request. The states with an empty case just wait for a reply or
// for the clerk.
void RegistrationScreen::onEnter(State s) {
    // From the accepted press until the form or the done panel is back, the
    // contract goes as the clerk pressed it: the form takes no edits.
    fields.setSending(sendingStates().contains(s));
    switch (s) {
    case State::idle:
        break;
    case State::opening: {
        open();
        App* a = app();
        ango = a->setuyomu(QStringLiteral("ango"));
        startnen = a->setuyomu(QStringLiteral("startnen"));
        kotoshi = a->setuyomu(QStringLiteral("year"));
        m_fee.open(); // rates, rounding mode, own-store flag "1", calculator lock off
        hatucheck = henkinsuru = QString();
        // No lists, no form: back to the menu (the reason told when
        // refused), which opens it again.
        request(QStringLiteral("mekeryomu"))
            .waitIn(State::loop)
            .onReply([this] {
                // fillForm empties the text fields and loads the products, so it must run before
                // stopmae, whose takeHandOvers writes the handed-over values and checks them
                // against the product limits. In the other order the hand-over would be wiped.
                fillForm();
                enter(State::stopmae);
            })
            .onFailed([this] { closing(); });
        if (!send())
            closing(); // the notice is out; the menu is free again
        break;
    }
    case State::loop:
        break;
    case State::stopmae: {
        // A contract row's customer is handed over once per opening; the
        // watcher leaves its address alone.
        const bool customerHandedOver = !m_entryTaken && m_entry.from == RegistrationEntry::From::contractRow;
        // The hand-over is written before the watcher starts, because the watcher notes the postal
        // code it finds at that moment as already seen. Written later, the code would look newly
        // typed and its address would be looked up over the customer's own.
        takeHandOvers();
        // The busy flag is lowered here and nowhere else in this file, so each way back to a
        // usable form has to lead through stopmae.
        dame = 0;
        if (customerHandedOver)
            m_ubinmc->startResting();
        else
            m_ubinmc->start();
        // One draft per site and member.
        m_draft->begin(app()->mainurl + QLatin1Char('\n') + app()->idnowa);
        Q_EMIT changed();
        break;
    }
    case State::tyoufukuloop:
        // The entries go as the clerk pressed them: an address looked up
        // after the press is not written over them.
        m_ubinmc->formSent();
        askForDuplicates();
        break;
    case State::tyoufuku:
        break;
    case State::sending:
        sendContract();
        break;
    case State::loop2:
    case State::loop3:
        break;
    case State::reward:
        sendReward();
        break;
    case State::kakunin:
        // The form stays busy while the outcome is unknown. Going back to it now would let the
        // clerk send a contract that may already be stored.
        dame = 1;
        m_retryIn = 0;
        askWhetherStored();
        break;
    case State::owarimae:
        // The draft is dropped as soon as the contract is known to be stored, so that its entries
        // are not offered again as unfinished work. The busy flag stays raised on the done panel,
        // which keeps search, map and period buttons from acting there.
        m_draft->discard(); // the contract is stored
        fields.set(QStringLiteral("daresore"), fields.value(QStringLiteral("kanri")));
        m_fee.setLocked(false);
        Q_EMIT changed();
        break;
    }
}

// Runs once per opening, after the lists have arrived. The buttons for a further contract go
// straight to stopmae without it, so what is set here (lists, member values, defaults) has to last
// over several registrations.
void RegistrationScreen::fillForm() {
    for (const FieldSpec& s : formTable())
        if (s.kind == FieldKind::text) fields.set(s.name, QString());
    // The message field is a label, so the loop over the text fields does not reach it.
    fields.set(PostalCodeWatcher::messageField(), QString());
    fields.set(QStringLiteral("kanri"), memberValue(QStringLiteral("namedawa")));
    fields.set(QStringLiteral("sibid"), memberValue(QStringLiteral("kaiinidwa")));
    hatucheck = memberValue(QStringLiteral("hatucheck"));

    App* a = app();
    const contract::DateDefaults d = contract::dateDefaults(kotoshi, a->setuyomu(QStringLiteral("mon")),
                                                            a->setuyomu(QStringLiteral("mday")));
    // Year and month are filled in advance and the days stay empty. The end date gets its month
    // but no year, which has to wait for the period.
    for (const char* name : {"snenw", "hnitn"})
        fields.set(QLatin1String(name), d.year);
    for (const char* name : {"stuki", "hnitt", "hoyut"})
        fields.set(QLatin1String(name), d.month);

    fields.setItems(QStringLiteral("nencombob"), pickers::yearItems(kotoshi, startnen));
    fields.setItems(QStringLiteral("tukicomboa"), pickers::monthItems());
    fields.setItems(QStringLiteral("niticomboa"), pickers::dayItems());

    const auto mapyomu = [this](const QString& key) { return channel.mapyomu(key); };
    m_fee.setProducts(mapyomu);
    fields.setItems(QStringLiteral("zyumokucombo"), m_fee.productLabels());
    // The screen can be opened more than once, so the makers of an earlier opening are cleared
    // before the new ones are added.
    m_makers.clear();
    const int makers = static_cast<int>(num(mapyomu(QStringLiteral("hanatotal"))));
    for (int n = 1; n <= makers; ++n)
        m_makers.append(mapyomu(QStringLiteral("hana") + QString::number(n)));
    // The caption takes index 0, so list index n stands for m_makers[n - 1]. With three makers the
    // list has four items, and choosing item 3 gives hana3, held at m_makers[2]. onChosen relies
    // on this shift in both directions.
    fields.setItems(QStringLiteral("zyumokucombob"), QStringList{QStringLiteral("メーカー")} + m_makers);

    m_fee.resetPeriod(access());
    m_checkmc->reset(kotoshi);
    // The own-store fee panel covers the fee when the scheme pays none.
    m_ownStoreCovered = a->setuyomu(QStringLiteral("setuyobic")) == QLatin1String("0") &&
                        a->setuyomu(QStringLiteral("setuyobid")) == QLatin1String("0");
    fields.setVisible(QStringLiteral("yobi6"), !m_ownStoreCovered);
}

// A contract row brings the customer; the calculator brings a quote, which is taken whole or not
// at all. A customer search needs no branch, because childFinished has already written its values.
void RegistrationScreen::takeHandOvers() {
    // What the screen was started with fills the form once per opening.
    if (m_entryTaken) return;
    m_entryTaken = true;
    const Values& v = m_entry.values;
    if (m_entry.from == RegistrationEntry::From::contractRow) {
        for (const char* f : {"tname", "sumai", "denwa", "yubin", "fkana"})
            fields.set(QLatin1String(f), v.value(QLatin1String(f)));
    } else if (m_entry.from == RegistrationEntry::From::calculator && v.value(QStringLiteral("kinga")) != "0" &&
               v.value(QStringLiteral("hokin")) != "0" && !v.value(QStringLiteral("honen")).isEmpty() &&
               !m_fee.beyondLimit(v.value(QStringLiteral("hinme")), v.value(QStringLiteral("honen")))) {
        // A quote of 8 years for a 5-year-only product is not taken: the clerk chooses again.
        for (const char* f : {"kinga", "hokin", "honen", "hinme"})
            fields.set(QLatin1String(f), v.value(QLatin1String(f)));
        // The order counts: m_fee first takes over the fields just written, then the product list
        // is moved to match, and the shares are computed last from price, fee and period together.
        m_fee.takeHandOver(access());
        fields.setIndex(QStringLiteral("zyumokucombo"), m_fee.productIndex(v.value(QStringLiteral("hinme"))));
        m_fee.computeShares(access());
    }
}

// The search returns values keyed by form field name, and they are written as they come.
// takeCustomer must follow the loop, since it reads the postal code from the form to count it as
// seen.
void RegistrationScreen::childFinished(Screen* child, const Outcome& outcome) {
    if (child->instanceName() != QLatin1String("kensakumc") || outcome.kind != Outcome::Kind::chosen) return;
    for (auto it = outcome.values.begin(); it != outcome.values.end(); ++it)
        fields.set(it.key(), it.value());
    m_entry = {RegistrationEntry::From::customerSearch, outcome.values};
    m_ubinmc->takeCustomer();
}

// ---- user events ----

void RegistrationScreen::onPressed(const QString& name, int pointerY) {
    const int y = pointerY - 100;
    // Notices appear 100 above the pointer. m_fee reports through this sink, so it can refuse a
    // press at the right place without knowing the screen.
    const auto sink = [this, y](const QString& t, quint32 c) { notice(t, c, y); };
    if (name == QLatin1String("keisanbutton")) {
        m_fee.computeByHand(access(), sink);
    } else if (name == QLatin1String("playbutton")) {
        m_fee.pressPeriod(access(), dame != 0, sink);
        Q_EMIT changed();
    } else if (name == QLatin1String("jikkoubutton")) {
        // y travels into submit, which keeps it for the notices that come long after the press,
        // when the replies arrive.
        submit(y);
    } else if (name == QLatin1String("cancelbutton")) {
        if (dame == 0 && state() == State::stopmae) {
            m_draft->discard();
            closing();
        }
    } else if (name == QLatin1String("kensakubutton")) {
        if (dame != 0) return;
        // The search needs one of the four keys; whichever are filled go along, and the empty ones
        // are sent as empty values.
        const bool anyKey = !fields.value(QStringLiteral("tname")).isEmpty() ||
                            !fields.value(QStringLiteral("fkana")).isEmpty() ||
                            !fields.value(QStringLiteral("yubin")).isEmpty() ||
                            !fields.value(QStringLiteral("denwa")).isEmpty();
        if (!anyKey) {
            notice(QStringLiteral("名前、読み、電話番号、郵便番号のいずれかを入力してください。"),
                   kRefusedRgb, y);
            return;
        }
        Values keys;
        for (const char* f : {"tname", "fkana", "denwa", "yubin"})
            keys.insert(QLatin1String(f), fields.value(QLatin1String(f)));
        startChild(QStringLiteral("kensakumc"), keys);
        Q_EMIT customerSearchRequested();
    } else if (name == QLatin1String("yubinkakuninbutton")) {
        if (!fields.value(QStringLiteral("yubin")).isEmpty()) m_ubinmc->lookUpNow();
    } else if (name == QLatin1String("tizubutton")) {
        const QString sumai = fields.value(QStringLiteral("sumai"));
        if (dame != 0 || sumai.isEmpty()) return;
        // The rewritten address goes back into the form, so it is also the one registered later,
        // not just the one shown on the map.
        fields.set(QStringLiteral("sumai"), syorib(sumai));
        app()->openMapSearch(fields.value(QStringLiteral("sumai")));
    } else if (name == QLatin1String("hinme")) {
        if (fields.value(name).isEmpty())
            notice(QStringLiteral("商品一覧から選んで下さい。"), kRefusedRgb, y);
    } else if (name == QLatin1String("maker")) {
        if (fields.value(name).isEmpty())
            notice(QStringLiteral("メーカーの一覧から選んで下さい。"), kRefusedRgb, y);
    } else if (state() == State::owarimae) {
        if (name == QLatin1String("syuryoubutton")) {
            closing();
        } else if (name == QLatin1String("tudukebutton2")) {
            emptyFields(sameCustomerEmpties());
            enter(State::stopmae);
        } else if (name == QLatin1String("tudukebutton")) {
            emptyFields(newCustomerEmpties());
            enter(State::stopmae);
        }
    }
}

void RegistrationScreen::onChosen(const QString& name, int index) {
    if (name == QLatin1String("zyumokucombo")) {
        // When the choice is refused, the list has already moved to the clicked item, so it is set
        // back to the product the form still holds.
        if (!m_fee.chooseProduct(index, access(), dame != 0, [this](const QString& t, quint32 c) { notice(t, c); }))
            fields.setIndex(name, m_fee.productIndex(fields.value(QStringLiteral("hinme"))));
        Q_EMIT changed();
        return;
    }
    if (name == QLatin1String("zyumokucombob") && dame != 0) {
        // Refused while busy: the list shows the maker in force again.
        fields.setIndex(name, m_makers.indexOf(fields.value(QStringLiteral("maker"))) + 1);
        return;
    }
    // Index 0 is the list's caption and no choice, so it leaves the fields alone.
    if (dame != 0 || index < 1) return;
    if (pickers::copyChoice(fields, dateCopies(), name, index)) {
        // A new month or day moves the end date; a new year waits for them.
        if (name != QLatin1String("nencombob")) FeeComputation::computeEndDate(access());
    } else if (name == QLatin1String("zyumokucombob")) {
        fields.set(QStringLiteral("maker"), m_makers.value(index - 1));
    }
}

void RegistrationScreen::onEntered(const QString& name) {
    if (name == QLatin1String("hokin")) {
        m_fee.onFeeEnter(access(), dame != 0);
    } else if (name == QLatin1String("yubin")) {
        if (dame == 0 && !fields.value(name).isEmpty()) m_ubinmc->lookUpNow();
    }
}

void RegistrationScreen::onLeft(const QString& name) {
    // Grouping waits until the clerk leaves the field: 1234567 becomes 1,234,567. The separators
    // are taken out again when the contract is sent.
    if (name == QLatin1String("kinga")) fields.set(name, withThousands(fields.value(name)));
}

void RegistrationScreen::onPointerLeft(const QString& name) {
    // The year is watched from the moment the pointer leaves its field, and just while the form is
    // in use, so a contract on its way does not have its dates changed.
    if (name == QLatin1String("snenw") && state() == State::stopmae) m_checkmc->start();
}

// ---- registering ----

void RegistrationScreen::submit(int y) {
    // Only from the form: a second press while a contract is on its way
    // would register it twice.
    if (state() != State::stopmae || dame != 0) return;
    // Every required field, by the name the clerk sees beside it; the notice
    // names the empty ones.
    static const QList<QPair<const char*, const char*>> required = {
        {"snenw", "申込年"},     {"stuki", "申込月"},     {"sniti", "申込日"},     {"yobia", "保証書番号"},
        {"tname", "お客様名"},   {"sumai", "住所"},       {"denwa", "電話番号"},   {"hinme", "商品名"},
        {"maker", "メーカー"},   {"keisi", "型式"},       {"kinga", "購入価格"},   {"honen", "保証期間"},
        {"hnitn", "保証開始年"}, {"hnitt", "保証開始月"}, {"hniti", "保証開始日"}, {"hoyuu", "保証終了年"},
        {"hoyut", "保証終了月"}, {"hoyun", "保証終了日"}};
    QStringList missing;
    // The missing names are gathered before anything is shown, so the clerk gets them in one
    // notice. With price and period empty it ends in 購入価格、保証期間.
    for (const auto& [name, shown] : required)
        if (fields.value(QLatin1String(name)).isEmpty()) missing.append(QString::fromUtf8(shown));
    if (!missing.isEmpty()) {
        notice(QStringLiteral("入力されてない必須項目があります\r") + missing.join(QStringLiteral("、")), kRefusedRgb,
               y);
        return;
    }
    App* a = app();
    // Checked after the required fields, so the year and month given to the date rule are not
    // empty.
    const QString refusal = contract::dateWindowRefusal(
        fields.value(QStringLiteral("snenw")), fields.value(QStringLiteral("stuki")),
        fields.value(QStringLiteral("hnitn")), a->setuyomu(QStringLiteral("year")),
        a->setuyomu(QStringLiteral("mon")), a->setuyomu(QStringLiteral("startnen")));
    if (!refusal.isEmpty()) {
        notice(refusal, kRefusedRgb, y);
        return;
    }
    // Worked out again from the fields as they stand at this press, because registrationFields
    // reads the amounts straight from the form and an earlier calculation may no longer fit the
    // fee.
    m_fee.computeShares(access());
    // Kept for the notices of the whole sending path, which are shown from reply handlers where
    // the pointer position is no longer at hand.
    m_noticeY = y;
    enter(State::tyoufukuloop);
}

// ---- the customer's copy ----

PrintSheet RegistrationScreen::customerCopy() const {
    // The kaden:: prefix is needed: inside the class the plain name would find this method and not
    // the free function. The copy is read from the form, so it shows the stored contract until one
    // of the continue buttons empties the fields.
    return kaden::customerCopy([this](const QString& k) { return fields.value(k); },
                               fields.value(QStringLiteral("kanri")), memberValue(QStringLiteral("kaidenwa")));
}

void RegistrationScreen::copySaved(printsheet::Saved outcome) {
    // The clerk closed the choice without picking a place; nothing went wrong, so nothing is said.
    if (outcome == printsheet::Saved::notChosen) return;
    notice(printsheet::savedText(outcome), outcome == printsheet::Saved::saved ? kGuidanceRgb : kWarningRgb);
}

// ---- the question before sending ----

QString RegistrationScreen::duplicateQuestion() {
    return QStringLiteral("この契約はすでに登録されているかもしれません。\rこのまま登録しますか？");
}

// One line per contract found, numbered from 1 in the reply: tyoufukukey1, tyoufukutname1 and so
// on. An unreadable count gives the same empty list as a count of 0, so duplicatesAnswered tests
// the count itself before it reads an empty list as no duplicates.
QStringList RegistrationScreen::duplicateLines(const std::function<QString(const QString&)>& mapyomu) {
    bool ok = false;
    const int total = mapyomu(QStringLiteral("tyoufukutotal")).toInt(&ok);
    QStringList lines;
    if (!ok) return lines;
    for (int n = 1; n <= total; ++n) {
        const QString i = QString::number(n);
        const auto v = [&](const char* key) { return mapyomu(QStringLiteral("tyoufuku") + QLatin1String(key) + i); };
        const QString same = v("key") == QLatin1String("seiba") ? QStringLiteral("メーカー・型式・製造番号が同じ")
                                                               : QStringLiteral("保証書番号が同じ");
        // A contract of another member is mentioned without its number or customer; just the kind
        // of match is told.
        if (v("tasya") == QLatin1String("1")) {
            lines << QStringLiteral("他の会員の契約（%1）").arg(same);
            continue;
        }
        lines << QStringLiteral("契約番号 %1　%2 様　%3年%4月%5日申込（%6）")
                     .arg(v("idnow"), v("tname"), v("snenw"), v("stuki"), v("sniti"), same);
    }
    return lines;
}

void RegistrationScreen::askForDuplicates() {
    // Raised before the request goes out, so that a second press on register is refused from this
    // point on.
    dame = 1;
    // A check that cannot be made (a refusal, no answer) is put to the
    // clerk as a question, not told as a failed operation to be done again.
    request(QStringLiteral("tyoufukuyomu"))
        .onReply([this] { duplicatesAnswered(); })
        .onRefused([this](const QString& reason) { askUnchecked(reason); })
        .onFailed([this] { askUnchecked(QStringLiteral("サーバーから答えがありませんでした。")); });
    // Model and serial are asked for as the contract will carry them ("&" and "=" replaced).
    for (const char* name : {"sibid", "yobia", "maker", "keisi", "seiba"}) {
        const QString f = QLatin1String(name);
        channel.add(f, freeTextFields().contains(f) ? freeText(fields.value(f)) : fields.value(f));
    }
    channel.failQuietly();
    if (!send()) enter(State::stopmae); // the notice is out; nothing was sent
}

QString RegistrationScreen::uncheckedQuestion() {
    return QStringLiteral("登録済みの契約と重なっていないか確かめられませんでした。\rこのまま登録しますか？");
}

void RegistrationScreen::askUnchecked(const QString& why) {
    // The state is entered before the panel opens, because the answer handler drops an answer
    // given in any state but tyoufuku.
    enter(State::tyoufuku);
    m_tyoufukumc->ask(uncheckedQuestion(), why);
}

void RegistrationScreen::duplicatesAnswered() {
    bool counted = false;
    channel.mapyomu(QStringLiteral("tyoufukutotal")).toInt(&counted);
    if (!counted) {
        // An answer without its count says nothing about stored contracts.
        askUnchecked(QStringLiteral("サーバーの答えに確認の結果がありませんでした。"));
        return;
    }
    const QStringList lines = duplicateLines([this](const QString& k) { return channel.mapyomu(k); });
    // A readable count of 0 means nothing matches, and the contract goes out without a question.
    if (lines.isEmpty()) {
        enter(State::sending);
        return;
    }
    enter(State::tyoufuku);
    m_tyoufukumc->ask(duplicateQuestion(), lines.join(QLatin1Char('\r')));
}

// Builds the contract in the order of recordFields. A value comes from the fixed table first, then
// from the two special cases, then from the form. The fixed table must win: after an earlier
// registration the form's idnow still holds that contract's number, and a new contract has to go
// out with an empty one.
FormPairs RegistrationScreen::registrationFields() const {
    // What a new contract sends where the form has no field of that name.
    static const QHash<QString, QString> fixed = {
        {"idnow", ""},  {"yobif", "0"}, {"yobig", ""}, {"yobih", "0"}, {"yobii", ""},
        {"yobij", "0"}, {"yobi1", "1"}, {"yobi2", ""}, {"yobi3", ""},  {"yobi4", ""},
        {"yobi5", "1"}, {"yobi7", "0"}, {"yobi8", ""}};
    // The processing date is the server's; the application date stands in its place.
    static const QHash<QString, QString> inPlaceOf = {
        {"tnenw", "snenw"}, {"ttuki", "stuki"}, {"tniti", "sniti"}};

    FormPairs pairs;
    for (const QString& name : contract::recordFields()) {
        // The pair carries the replacing name as well as its value: the record's tnenw is sent as
        // snenw with the application year.
        const QString sent = inPlaceOf.value(name, name);
        QString value;
        if (fixed.contains(sent))
            value = fixed.value(sent);
        else if (sent == QLatin1String("kinga"))
            value = withoutThousands(fields.value(sent));
        else if (sent == QLatin1String("yobi9"))
            value = FeeComputation::yobi9(fields.value(QStringLiteral("mszei")),
                                          fields.value(QStringLiteral("sszei")));
        else
            value = fields.value(sent);
        pairs.append({sent, value});
    }
    for (const char* name :
         {"kaiyubin", "kaidenwa", "kaiyomi", "kaishibu", "email", "faxno", "ginwa", "pcfax"})
        pairs.append({QLatin1String(name), memberValue(QLatin1String(name))});
    pairs.append({QStringLiteral("imanen"), decade(fields.value(QStringLiteral("snenw")))});
    pairs.append({QStringLiteral("hatucheck"), hatucheck});
    pairs.append({QStringLiteral("logdata"), fields.value(QStringLiteral("kanri")) +
                                                 QStringLiteral("の顧客(") +
                                                 fields.value(QStringLiteral("tname")) +
                                                 QStringLiteral(")さんの契約申込み【会員登録】")});
    return pairs;
}

void RegistrationScreen::sendContract() {
    dame = 1;
    // Written back into the form before registrationFields reads it, so the request carries the
    // treated text. After a refusal the clerk finds the entries in this form.
    for (const QString& name : freeTextFields())
        fields.set(name, freeText(fields.value(name)));
    request(QStringLiteral("keiyakutouroku"))
        .waitIn(State::loop2)
        // Not known to be stored: the client finds out itself (kakunin)
        // before anything can be sent again, and says so meanwhile.
        .storing({QStringLiteral("契約申込みは登録されませんでした。"), findingOutText()}, m_noticeY)
        .onReply([this] { contractStored(channel.mapyomu(QStringLiteral("idnow"))); })
        .onRefused([this](const QString& reason) {
            // Refused: not stored; every entry kept.
            notice(QStringLiteral("契約申込みは登録されませんでした。\r") + reason, kWarningRgb, m_noticeY);
            enter(State::stopmae);
        })
        .onFailed([this] { enter(State::kakunin); });
    for (const auto& [name, value] : registrationFields())
        channel.add(name, value);
    channel.add(RequestKey::field(), m_draft->requestKey());
    if (!send())
        enter(State::stopmae); // not sent: the entries stay for another try
}

// Asks for the reward of the member's first registration. Each way out, including a request that
// could not be sent, ends in owarimae, because the contract itself is already stored and must not
// be sent again.
void RegistrationScreen::sendReward() {
    App* a = app();
    henkinsuru =
        contract::henkinsuru(a->setuyomu(QStringLiteral("setuyobiz")), a->setuyomu(QStringLiteral("zikoku")),
                             memberValue(QStringLiteral("uyobi6")));
    const QString kanri = fields.value(QStringLiteral("kanri"));
    // The contract is stored whatever becomes of the reward.
    request(QStringLiteral("hatukeiyaku"))
        .waitIn(State::loop3)
        .onReply([this] {
            // A reply alone is not enough: if it does not read as stored, it counts as a failed
            // reward and the flag below stays unset.
            if (!channel.replyReadsAsStored()) {
                rewardFailed(QString());
                return;
            }
            // Set in both places: fillForm reads the member value at the next opening, while
            // further contracts in this opening go by the copy held here. With one of them left
            // out, the reward would be asked for a second time.
            app()->setMember(QStringLiteral("hatucheck"), QStringLiteral("1"));
            hatucheck = QStringLiteral("1");
            notice(QStringLiteral("契約申込み登録は無事に終了しました\r★同時に報奨金の払戻し処理も行いました。"),
                   kGuidanceRgb, m_noticeY);
            enter(State::owarimae);
        })
        .onRefused([this](const QString& reason) { rewardFailed(reason); })
        .onFailed([this] { rewardFailed(QString()); });
    channel.add(QStringLiteral("sibid"), fields.value(QStringLiteral("sibid")));
    channel.add(QStringLiteral("logdata"),
                kanri + QStringLiteral("さんの初回登録の報酬処理【") + a->kanriname + QStringLiteral("】"));
    channel.add(QStringLiteral("henkingaku"), a->setuyomu(QStringLiteral("denpyouc")));
    for (const char* name : {"snenw", "stuki", "sniti"})
        channel.add(QLatin1String(name), fields.value(QLatin1String(name)));
    channel.add(QStringLiteral("kanri"), kanri);
    for (const char* name : {"kaiyubin", "kaidenwa", "email", "faxno", "pcfax"})
        channel.add(QLatin1String(name), memberValue(QLatin1String(name)));
    channel.add(QStringLiteral("henkinsuru"), henkinsuru);
    channel.add(QStringLiteral("nyukaikin"), a->setuyomu(QStringLiteral("seikyuon")));
    if (!send())
        rewardFailed(QString());
}

void RegistrationScreen::contractStored(const QString& idnow) {
    // The number goes into the form for the done panel and the customer's copy, before the branch,
    // so it is there whether or not the reward request succeeds.
    fields.set(QStringLiteral("idnow"), idnow);
    if (hatucheck == QLatin1String("1")) {
        notice(QStringLiteral("契約申込み登録は無事に終了しました"), kGuidanceRgb, m_noticeY);
        enter(State::owarimae);
    } else {
        enter(State::reward);
    }
}

QString RegistrationScreen::findingOutText() {
    return QStringLiteral("契約申込みが登録されたかどうか、まだわかりません。\r"
                          "サーバーに確かめています。わかるまでお待ちください。");
}

QString RegistrationScreen::foundStoredText(const QString& idnow) {
    return QStringLiteral("契約申込みは登録されていました（契約番号 %1）。").arg(idnow);
}

QString RegistrationScreen::foundNotStoredText() {
    return QStringLiteral("契約申込みは登録されていませんでした。\r入力はそのままです。もう一度登録してください。");
}

namespace {
const QString kCannotFindOut = QStringLiteral("契約申込みが登録されたかどうか確かめられませんでした。\r"
                                              "契約一覧で確かめてから、登録されていなければもう一度登録してください。");
}

void RegistrationScreen::askWhetherStored() {
    // The duplicate check of the same contract: the certificate number is
    // its identity at the site. Asked again while it fails.
    request(QStringLiteral("tyoufukuyomu"))
        .waitIn(State::kakunin)
        .onReply([this] { storedAnswered(); })
        .onRefused([this](const QString&) {
            notice(kCannotFindOut, kWarningRgb, m_noticeY); // a head office that cannot say
            enter(State::stopmae);
        })
        .onFailed([this] { m_retryIn = kFindOutRetryTicks; });
    for (const char* name : {"sibid", "yobia", "maker", "keisi", "seiba"}) {
        const QString f = QLatin1String(name);
        channel.add(f, freeTextFields().contains(f) ? freeText(fields.value(f)) : fields.value(f));
    }
    channel.failQuietly();
    // A request that could not be sent is treated like one that failed: the screen stays in
    // kakunin and asks again after the same pause.
    if (!send()) m_retryIn = kFindOutRetryTicks;
}

void RegistrationScreen::tick() {
    // 0 means no retry is due. A failed question sets the count, each tick takes one off, and the
    // tick that reaches 0 asks once: from 3, the third tick asks. The count then stays at 0 until
    // another failure sets it.
    if (state() == State::kakunin && m_retryIn > 0 && --m_retryIn == 0) askWhetherStored();
}

void RegistrationScreen::storedAnswered() {
    bool counted = false;
    const int total = channel.mapyomu(QStringLiteral("tyoufukutotal")).toInt(&counted);
    // Without a count the reply proves neither outcome, so the clerk is sent to the contract list
    // and not told that the contract is missing.
    if (!counted) {
        notice(kCannotFindOut, kWarningRgb, m_noticeY);
        enter(State::stopmae);
        return;
    }
    for (int n = 1; n <= total; ++n) {
        const QString i = QString::number(n);
        const auto v = [&](const char* key) { return channel.mapyomu(QStringLiteral("tyoufuku") + QLatin1String(key) + i); };
        // A match on the serial number may be a different contract for the same product, so it
        // proves nothing here. The entry must match by certificate number, be the member's own and
        // carry a number. If entry 1 matches by seiba and entry 2 by yobia with tasya 0, entry 2
        // gives the contract number.
        if (v("key") == QLatin1String("yobia") && v("tasya") == QLatin1String("0") && !v("idnow").isEmpty()) {
            const QString idnow = v("idnow");
            // Handled apart from contractStored because the clerk was last told that the outcome
            // is open; the notice has to say that the contract turned out to be stored.
            if (hatucheck == QLatin1String("1")) {
                notice(foundStoredText(idnow), kGuidanceRgb, m_noticeY);
                fields.set(QStringLiteral("idnow"), idnow);
                enter(State::owarimae);
            } else {
                contractStored(idnow); // the first contract's reward follows, as after any store
            }
            return;
        }
    }
    // The loop found no contract of this member under the certificate number, so the form opens
    // again with its entries for another try.
    notice(foundNotStoredText(), kWarningRgb, m_noticeY);
    enter(State::stopmae);
}

void RegistrationScreen::rewardFailed(const QString& refusal) {
    // The contract is stored; only the reward is not. The flag stays, so the
    // next registration asks for the reward again.
    QString text =
        QStringLiteral("契約申込み登録は無事に終了しました\r報奨金の払戻し処理はできませんでした。");
    // The reason is added when the server gave one; a request that failed or could not be sent
    // passes an empty text and shows the two fixed lines.
    if (!refusal.isEmpty()) text += QLatin1Char('\r') + refusal;
    notice(text, kWarningRgb, m_noticeY);
    enter(State::owarimae);
}

// Empties the named fields, but resets the five lists and the period in either case. After a
// further contract for the same customer the year list shows its caption while the year field
// keeps its value.
void RegistrationScreen::emptyFields(const QStringList& names) {
    for (const QString& name : names)
        fields.set(name, QString());
    // The lists show their captions again; their items stay.
    for (const char* list : {"zyumokucombo", "zyumokucombob", "nencombob", "tukicomboa", "niticomboa"})
        fields.setIndex(QLatin1String(list), 0);
    // The period is gone with the product: the switch starts again too.
    m_fee.resetPeriod(access());
}

// The common way out for cancel, the end button and a failed opening. The watchers are closed
// before finish(), so a postal-code lookup still on its way is dropped and cannot write an address
// into a form that is no longer shown.
void RegistrationScreen::closing() {
    m_ubinmc->close();
    m_checkmc->close();
    finish();
}

} // namespace kaden

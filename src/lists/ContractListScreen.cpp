/*
 * Runs one member's contract list: opening takes the member and year settings, reads the contract
 * counts from the server, shows the search form and, on a search, hands over to the list states of
 * the shared ListScreen base. enter() drives it all, going from opening through kazuyomu, kazuloop
 * and stopmae to form. The flag dame is 1 while counts are read, and then searches, combos and
 * most buttons do nothing. Row buttons copy values of the row into this screen's working values,
 * which are then passed to a child screen. What the child reports back decides whether the page is
 * read again or the list closes.
 */
#include "ContractRows.h"
#include "ContractListScreen.h"

#include "app/App.h"
#include "app/DatePickers.h"
#include "app/FormBuilders.h"
#include "app/HandOvers.h"
#include "util/Numbers.h"

namespace kaden {

namespace {
const QString kDecadeCombo = QStringLiteral("nencomboa");
const QString kYearCombo = QStringLiteral("nencombob");
const QString kMonthCombo = QStringLiteral("tukicomboa");
const QString kProductCombo = QStringLiteral("syoumeicombo");
const QString kContractWriteOut = QStringLiteral("keiyakumc");
const QString kRefundWriteOut = QStringLiteral("haraihtmlcm");
} // namespace

// Built once on the first call and shared from then on, so nothing that depends on the member or
// the year belongs here; combo items and label texts are filled in by enter() and setUpForm().
const FormTable& ContractListScreen::formTable() {
    static const FormTable t = [] {
        FormTable f;
        // The six searches take the focus in this order; Enter in one searches.
        lists::addSearches(f, lists::searchKinds(), true);
        f << form::list(kProductCombo, QStringLiteral("検索用の商品名"), 16)
          << form::list(kDecadeCombo, QStringLiteral("年代"), 8) << form::list(kYearCombo, QStringLiteral("年"), 8)
          << form::list(kMonthCombo, QStringLiteral("月"), 13);
        for (const char* name : {"hyouzi", "kensu", "tankensu", "tnenw", "tnenwb", "yobif", "tukix",
                                 "kenskuhyouzi", "hyouzix", "hyouziy"})
            f << form::label(QLatin1String(name));
        const QList<QPair<const char*, const char*>> buttons = {
            // Every contract of the range on the form, under the list title "10年分全て".
            {"mainrirekibutton", "10年分全ての契約を一覧表示"},
            {"idbetukeibutton", "年間の契約"},
            {"subrirekibutton", "年間の払戻"},
            {"tukiidbetukeibutton", "月間の契約"},
            {"tukisubrirekibutton", "月間の払戻"},
            {"owaributton", "閉じる"},
            {"modorubutton", "検索に戻る"},
            {"topbutton", "トップへ"}};
        for (const auto& [name, label] : buttons) {
            // The labels are Japanese UTF-8 text and need fromUtf8; the names are plain ASCII, for
            // which QLatin1String is enough.
            FieldSpec b = form::button(QLatin1String(name), QString::fromUtf8(label));
            // Esc closes the search form and goes back from the list: each
            // button is on its own page only, and the shown one is pressed.
            if (b.name == QLatin1String("owaributton") || b.name == QLatin1String("modorubutton"))
                b = form::cancel(b);
            f << b;
        }
        return f;
    }();
    return t;
}

ContractListScreen::ContractListScreen(App* app, Screen* mainMenu)
    : ListScreen(instance(), app, mainMenu, contractRow(), lists::searchKinds(), true) {
    connect(&fields, &Fields::pressed, this, &ContractListScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &ContractListScreen::onChosen);
    connect(&fields, &Fields::entered, this, &ContractListScreen::onEnterKey);
}

ContractListScreen::~ContractListScreen() = default;

QString ContractListScreen::value(const QString& name) const {
    // The cast only lets the const getter share valueSlot()'s lookup; the slot is read, not
    // written. A name without a slot gives an empty string.
    const QString* slot = const_cast<ContractListScreen*>(this)->valueSlot(name);
    return slot ? *slot : QString();
}

void ContractListScreen::setValue(const QString& name, const QString& v) {
    // A name without a slot is dropped silently, so a new handover target also needs its entry in
    // valueSlot().
    if (QString* slot = valueSlot(name)) *slot = v;
}

QString* ContractListScreen::valueSlot(const QString& name) {
    // The values the rows hand to the child screens, and the member they belong to.
    const QHash<QString, QString*> named = {
        {QStringLiteral("kaiinidwa"), &kaiinidwa},
        {QStringLiteral("namedawa"), &namedawa},
        {QStringLiteral("idnowa"), &idnowa},
        {QStringLiteral("nenwa"), &nenwa},
        {QStringLiteral("tukiwa"), &tukiwa},
        {QStringLiteral("nendo1"), &nendo1},
        {QStringLiteral("nendo2"), &nendo2},
        {QStringLiteral("makermei"), &makermei},
        {QStringLiteral("syouhinmei"), &syouhinmei},
        {QStringLiteral("hatnamewa"), &hatnamewa},
        {QStringLiteral("ruikeimodoshi"), &ruikeimodoshi},
    };
    return named.value(name, nullptr);
}

Values ContractListScreen::handOverValues() const {
    ContractRowHandOver row;
    // Goes through the names the handover type declares and takes each value by name, so the row's
    // handover has to be applied to the working values before this is called.
    for (const auto& [name, member] : ContractRowHandOver::names())
        row.*member = value(name);
    return row.toValues();
}

void ContractListScreen::childFinished(Screen* child, const Outcome& outcome) {
    // Only these three screens can lead to a new read or close the list; the end of a write-out
    // panel leaves the list as it stands.
    const QString& name = child->instanceName();
    if (name != QLatin1String("kakuninmc") && name != QLatin1String("modoshimc") &&
        name != QLatin1String("haraikakuninmc"))
        return;
    // The refund history's top button closes this list with it.
    if (outcome.values.value(QStringLiteral("to")) == QLatin1String("top")) {
        clearReply();
        closeToMenu();
        return;
    }
    // A screen that found nothing to show changed nothing; after any other
    // the list reads its page again (a filed claim, a refund approved meanwhile).
    if (outcome.kind != Outcome::Kind::cancelled) enter(State::myomi);
}

void ContractListScreen::start() {
    enter(State::opening);
}

void ContractListScreen::enter(State s) {
    // The shared list states get the first go; a true result means the base has dealt with the
    // state and nothing below may run.
    if (enterListState(int(s))) return;
    // Set before the switch because several cases call enter() again: opening, for example, moves
    // on to kazuyomu. Setting it afterwards would overwrite the newer state with the older one.
    setStateValue(int(s));
    switch (s) {
    case State::opening: {
        openList();
        // The member is copied at opening, and count reads and write-outs use this copy rather
        // than asking the app again.
        kaiinidwa = app()->idwa;
        namedawa = app()->namedawa;
        year = setting(QStringLiteral("year"));
        startnen = setting(QStringLiteral("startnen"));
        tannen = year;
        nendawa = year;
        tukiwa.clear();
        commandb.clear();
        kensutotal = nentotal = QStringLiteral("0");
        idnowa.clear();
        nenwa.clear();
        makermei.clear();
        syouhinmei.clear();
        hatnamewa.clear();
        nendo1 = nendo2 = ruikeimodoshi = QStringLiteral("0");
        m_counts.clear();
        clearReply();
        m_month = setting(QStringLiteral("mon"));

        fields.setItems(kDecadeCombo, pickers::decadeItems(year, startnen));
        fields.setItems(kYearCombo, pickers::yearItems(year, startnen));
        fields.setItems(kMonthCombo, pickers::monthItems());
        QStringList products;
        // The product names are numbered from 1: with syumeitotal at 3, syoumei1, syoumei2 and
        // syoumei3 are read. An empty or zero total leaves just the caption.
        const int count = int(num(app()->memberRecord(QStringLiteral("syumeitotal"))));
        for (int n = 1; n <= count; ++n)
            products << app()->memberRecord(QStringLiteral("syoumei") + QString::number(n));
        fields.setItems(kProductCombo, pickers::withCaption(QStringLiteral("検索用の商品名"), products));

        // The decades must be set before kazuyomu is entered, since imanen and maenen go out with
        // the count request and rangeFrom and rangeTo are shown by setUpForm().
        const lists::ContractDecades d = lists::contractListDecades(year, startnen);
        imanen = d.imanen;
        maenen = d.maenen;
        rangeFrom = d.from;
        rangeTo = d.to;
        enter(State::kazuyomu);
        break;
    }
    case State::kazuyomu:
        // Locks the form until State::form sets it back to 0. Every way out of the count read
        // therefore has to lead through stopmae, a failed one included.
        dame = 1;
        sendCountRead();
        break;
    case State::kazuloop:
        break;
    case State::stopmae:
        setUpForm();
        enter(State::form);
        break;
    case State::form:
        dame = 0;
        fields.set(QStringLiteral("hyouzi"), namedawa);
        fields.set(QStringLiteral("kensu"), kensutotal);
        fields.set(QStringLiteral("tankensu"), nentotal);
        Q_EMIT changed();
        break;
    default: // the list states, above
        break;
    }
}

void ContractListScreen::sendCountRead() {
    // Refused (the reason told) or failed (the channel has said so): the
    // search form, its counts not known (an earlier read's, of another
    // period, or none would read as this period's).
    request(QStringLiteral("kazuyomu"))
        .waitIn(State::kazuloop)
        .onReply([this] {
            m_counts = channel.mapw;
            kensutotal = countyomu(QStringLiteral("kensutotal"));
            nentotal = countyomu(QStringLiteral("nentotal"));
            enter(State::stopmae);
        })
        .onFailed([this] {
            kensutotal = nentotal = unknownCountText();
            enter(State::stopmae);
        });
    channel.add(QStringLiteral("idnowa"), kaiinidwa);
    channel.add(QStringLiteral("tannen"), tannen);
    channel.add(QStringLiteral("imanen"), imanen);
    channel.add(QStringLiteral("maenen"), maenen);
    // When the request does not go out, the form is still entered, as otherwise dame could stay 1
    // and the searches would remain locked.
    if (!send()) enter(State::stopmae);
}

// Runs after every count read, not just at opening. The combos go back to index 0, while the
// chosen decade, year and month live on in rangeFrom, rangeTo, tannen and m_month and are written
// to the labels again.
void ContractListScreen::setUpForm() {
    hyouzibun = lists::allContractsTitle();
    fields.set(QStringLiteral("tnenw"), rangeFrom);
    fields.set(QStringLiteral("tnenwb"), rangeTo);
    fields.set(QStringLiteral("yobif"), tannen);
    fields.set(QStringLiteral("tukix"), m_month);
    for (const QString& combo : {kDecadeCombo, kYearCombo, kMonthCombo, kProductCombo})
        fields.setIndex(combo, 0);
    clearReply();
    list.selectFirstBlock();
}

void ContractListScreen::readStarting() {
    // Keeps the range as it was for this read, so the list header and the CSV name do not change
    // when rangeFrom and rangeTo do.
    headerFrom = rangeFrom;
    headerTo = rangeTo;
}

void ContractListScreen::showSearchHeader() {
    fields.set(QStringLiteral("hyouzix"), namedawa + QStringLiteral("さん"));
    fields.set(QStringLiteral("hyouziy"),
               headerFrom + QStringLiteral("～") + headerTo + QStringLiteral("年代"));
}

QString ContractListScreen::csvName() const {
    // With hyouzibun X and the range 2015 to 2024 this gives 契約一覧_X_2015～2024年代.
    return QStringLiteral("契約一覧_") + hyouzibun + QLatin1Char('_') + headerFrom + QStringLiteral("～") + headerTo +
           QStringLiteral("年代");
}

void ContractListScreen::onEnterKey(const QString& fieldOrButton) {
    if (dame == 0) searchPressed(fieldOrButton);
}

void ContractListScreen::onPressed(const QString& name, int pointerY) {
    // A negative position leaves the last known one in place.
    if (pointerY >= 0) app()->pointerY = pointerY;
    // These act at any time.
    if (name == QLatin1String("owaributton")) {
        closeToMenu();
        return;
    }
    if (name == QLatin1String("subrirekibutton")) {
        startWriteOut(kRefundWriteOut, QStringLiteral("kaiinharaimodo"), false);
        return;
    }
    if (name == QLatin1String("tukisubrirekibutton")) {
        startWriteOut(kRefundWriteOut, QStringLiteral("tukikaiinharaimodo"), true);
        return;
    }
    // From here on a running read blocks the buttons. A search button is used up by
    // searchPressed() and goes no further.
    if (dame != 0 || searchPressed(name)) return;

    if (state() == State::form) {
        if (name == QLatin1String("mainrirekibutton")) {
            // The year shown on the form becomes the year of the read. It, the command and the
            // first block must be set before State::go, which passes control to the shared list
            // states.
            tannen = fields.value(QStringLiteral("yobif"));
            command = QStringLiteral("rirekiyomu");
            list.selectFirstBlock();
            enter(State::go);
        } else if (name == QLatin1String("idbetukeibutton")) {
            startWriteOut(kContractWriteOut, QStringLiteral("kaiinkeiyakuen"), false);
        } else if (name == QLatin1String("tukiidbetukeibutton")) {
            startWriteOut(kContractWriteOut, QStringLiteral("tukikaiinkeiyakuen"), true);
        }
        return;
    }
    if (state() == State::list) {
        if (name == QLatin1String("modorubutton")) {
            clearReply();
            // Going back does not enter form directly: the counts are read anew and setUpForm()
            // rebuilds the form.
            enter(State::kazuyomu);
        } else if (name == QLatin1String("topbutton")) {
            clearReply();
            closeToMenu();
        }
    }
}

void ContractListScreen::onChosen(const QString& name, int index) {
    // Index 0 is the caption, so setUpForm() resetting the combos does not count as a choice.
    if (dame != 0 || state() != State::form || index < 1) return;
    const QString item = fields.items(name).value(index);
    if (name == kDecadeCombo) {
        // Changes the range but keeps tannen, just as a chosen year keeps the range, so the two
        // choices combine in the next count read.
        const lists::ContractDecades d = lists::chosenDecade(item);
        imanen = d.imanen;
        maenen = d.maenen;
        rangeFrom = d.from;
        rangeTo = d.to;
        enter(State::kazuyomu);
    } else if (name == kYearCombo) {
        tannen = item;
        fields.set(QStringLiteral("yobif"), item);
        enter(State::kazuyomu);
    } else if (name == kMonthCombo) {
        // No new count read here, as the month is not part of that request; m_month lets
        // setUpForm() show it again later.
        m_month = item;
        fields.set(QStringLiteral("tukix"), item);
    } else if (name == kProductCombo) {
        fields.set(QStringLiteral("syouhin"), item);
    }
}

void ContractListScreen::onRowButton(int n, const QString& buttonName) {
    if (!rowButtonActs(n, buttonName)) return;
    const RowButton* button = rowKind().button(buttonName);
    const Record record = this->record(n);

    if (buttonName == QLatin1String("directbutton")) {
        // The customer goes to the registration form, which the menu opens.
        RegistrationEntry entry{RegistrationEntry::From::contractRow};
        // Collected in the entry and not in the working values, because this screen closes and the
        // outcome carries them to the menu.
        applyHandover(*button, record,
                      [&entry](const QString& target, const QString& v) { entry.values.insert(target, v); });
        enter(State::closed);
        finish({Outcome::Kind::handOn, entry.toValues(), QStringLiteral("tourokumc")});
        return;
    }
    // Fills the working values first; handOverValues() then reads them back for the child.
    applyHandover(*button, record, [this](const QString& target, const QString& v) { setValue(target, v); });
    startChild(button->opens, handOverValues());
}

void ContractListScreen::startWriteOut(const QString& panel, const QString& cmd, bool withMonth) {
    commandb = cmd;
    nendawa = fields.value(QStringLiteral("yobif"));
    // Without a month, tukiwa is still sent along, with the value it last held.
    if (withMonth) tukiwa = fields.value(QStringLiteral("tukix"));
    startChild(panel, {{QStringLiteral("commandb"), commandb},
                       {QStringLiteral("nendawa"), nendawa},
                       {QStringLiteral("idwa"), kaiinidwa},
                       {QStringLiteral("namedawa"), namedawa},
                       {QStringLiteral("tukiwa"), tukiwa}});
}

void ContractListScreen::closeToMenu() {
    enter(State::closed);
    finish();
}

} // namespace kaden

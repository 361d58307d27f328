#include "ContractRows.h"
#include "CustomerSearchScreen.h"

#include "app/App.h"
#include "app/DatePickers.h"
#include "app/FormBuilders.h"
#include "util/Numbers.h"

namespace kaden {

namespace {
const QString kDecadeCombo = QStringLiteral("nencomboa");

// Search field of this panel <- the registration form's field, handed over.
const QList<QPair<QString, QString>>& refills() {
    static const QList<QPair<QString, QString>> r = {{QStringLiteral("namaex"), QStringLiteral("tname")},
                                                     {QStringLiteral("yomix"), QStringLiteral("fkana")},
                                                     {QStringLiteral("denwax"), QStringLiteral("denwa")},
                                                     {QStringLiteral("yubinwax"), QStringLiteral("yubin")}};
    return r;
}
} // namespace

const FormTable& CustomerSearchScreen::formTable() {
    static const FormTable t = [] {
        FormTable f;
        // Enter in a search field moves on to its button (Space searches).
        lists::addSearches(f, lists::customerSearchKinds(), false);
        f << form::list(kDecadeCombo, QStringLiteral("年代"), 8);
        for (const char* name : {"tnenw", "tnenwb", "kenskuhyouzi", "hyouzix", "hyouziy"})
            f << form::label(QLatin1String(name));
        // Esc goes back from the list, and closes the search form (the close
        // button is on both; the back button, first, only on the list).
        f << form::cancel(form::button(QStringLiteral("modorubutton"), QStringLiteral("検索に戻る")))
          << form::cancel(form::button(QStringLiteral("owaributton"), QStringLiteral("閉じる")));
        return f;
    }();
    return t;
}

CustomerSearchScreen::CustomerSearchScreen(App* app, Screen* registration)
    : ListScreen(instance(), app, registration, customerRow(), lists::customerSearchKinds(), false) {
    connect(&fields, &Fields::pressed, this, &CustomerSearchScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &CustomerSearchScreen::onChosen);
}

void CustomerSearchScreen::start() {
    if (state() == State::closed) enter(State::opening);
}

void CustomerSearchScreen::enter(State s) {
    if (enterListState(int(s))) return;
    setStateValue(int(s));
    switch (s) {
    case State::opening: {
        openList();
        kaiinidwa = app()->idwa;
        const QString year = setting(QStringLiteral("year"));
        const QString startnen = setting(QStringLiteral("startnen"));
        tannen = year;
        imanen = lists::customerSearchDecade(year, startnen);
        maenen.clear();
        fields.setItems(kDecadeCombo, pickers::decadeItems(year, startnen));
        enter(State::kazuskip);
        break;
    }
    case State::kazuskip:
        // The decade searched is the one shown, whatever the selector lists.
        fields.set(QStringLiteral("tnenw"), imanen);
        fields.set(QStringLiteral("tnenwb"), QString::number(int(num(imanen)) + 9));
        fields.setIndex(kDecadeCombo, 0);
        list.selectFirstBlock();
        enter(State::form);
        break;
    case State::form:
        dame = 0;
        clearReply();
        if (!m_keepSearch)
            for (const auto& [own, theirs] : refills())
                fields.set(own, handedOver(theirs));
        m_keepSearch = false;
        Q_EMIT changed();
        break;
    default: // the list states, above
        break;
    }
}

void CustomerSearchScreen::readFailed(bool first) {
    Q_UNUSED(first);
    // Nothing was found or not found: the words typed stay for another try,
    // instead of the registration form's.
    m_keepSearch = true;
    enter(State::kazuskip);
}

void CustomerSearchScreen::showSearchHeader() {
    fields.set(QStringLiteral("hyouzix"), QStringLiteral("契約"));
    fields.set(QStringLiteral("hyouziy"), imanen + QStringLiteral("年代"));
}

void CustomerSearchScreen::onPressed(const QString& name, int pointerY) {
    if (pointerY >= 0) app()->pointerY = pointerY;
    if (name == QLatin1String("owaributton")) {
        closeToRegistration();
        return;
    }
    if (dame != 0 || searchPressed(name)) return;
    if (state() == State::list && name == QLatin1String("modorubutton")) {
        clearReply();
        enter(State::kazuskip);
    }
}

void CustomerSearchScreen::onChosen(const QString& name, int index) {
    if (dame != 0 || state() != State::form || index < 1 || name != kDecadeCombo) return;
    imanen = fields.items(name).value(index);
    enter(State::kazuskip);
}

void CustomerSearchScreen::onRowButton(int n, const QString& buttonName) {
    if (!rowButtonActs(n, buttonName)) return;
    const RowButton* button = rowKind().button(buttonName);
    // The chosen customer goes back to the registration form.
    Values customer;
    applyHandover(*button, record(n), [&customer](const QString& target, const QString& v) { customer.insert(target, v); });
    enter(State::closed);
    finish({Outcome::Kind::chosen, customer});
}

void CustomerSearchScreen::closeToRegistration() {
    enter(State::closed);
    finish();
}

} // namespace kaden

#include "CustomerSearchScreen.h"

#include "FieldSpecs.h"
#include "app/App.h"
#include "util/Numbers.h"

namespace kaden {

namespace {
const QString kDecadeCombo = QStringLiteral("nencomboa");

// Search field of this panel <- field of the registration form.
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
        ctl::addSearches(f, lists::customerSearchKinds());
        f << ctl::list(kDecadeCombo, QStringLiteral("年代"), 8);
        for (const char* name : {"tnenw", "tnenwb", "kenskuhyouzi", "hyouzix", "hyouziy"})
            f << ctl::label(QLatin1String(name));
        f << ctl::button(QStringLiteral("modorubutton"), QStringLiteral("検索に戻る"))
          << ctl::button(QStringLiteral("owaributton"), QStringLiteral("閉じる"));
        return f;
    }();
    return t;
}

CustomerSearchScreen::CustomerSearchScreen(App* app, Screen* registration)
    : PagedListScreen(instance(), app, registration, customerRow(), lists::customerSearchKinds(), false,
                      statesOf(State::kazuskip)) {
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
        fields.setItems(kDecadeCombo,
                        lists::withCaption(QStringLiteral("年"), lists::decadesDown(year, startnen)));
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
        if (parentScreen())
            for (const auto& [own, theirs] : refills())
                fields.set(own, parentScreen()->fields.value(theirs));
        Q_EMIT changed();
        break;
    default: // the list states, above
        break;
    }
}

void CustomerSearchScreen::showListHeader() {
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
    Screen* registration = parentScreen();
    app()->dairectnyuryoku = 1;
    if (registration)
        applyHandover(*button, record(n), [registration](const QString& target, const QString& v) {
            registration->fields.set(target, v);
        });
    closeToRegistration();
}

void CustomerSearchScreen::closeToRegistration() {
    setParentBusy(false);
    enter(State::closed);
}

} // namespace kaden

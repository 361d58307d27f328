#include "WriteOut.h"

#include "ContractListScreen.h"
#include "app/App.h"
#include "menu/MainMenuScreen.h"
#include "util/Numbers.h"

namespace kaden {

WriteOutScreen::WriteOutScreen(Kind kind, App* app, Screen* parent)
    : Screen(instanceNameOf(kind), app, parent), m_kind(kind) {}

QString WriteOutScreen::instanceNameOf(Kind kind) {
    return kind == Kind::keiyakumc ? QStringLiteral("keiyakumc") : QStringLiteral("haraihtmlcm");
}

FormPairs WriteOutScreen::query(Kind kind, Host host, const WriteOutSource& s) {
    FormPairs q = {{QStringLiteral("command"), s.commandb}, {QStringLiteral("nenwa"), s.nendawa},
                   {QStringLiteral("idwa"), s.loginId},     {QStringLiteral("imanen"), decade(s.nendawa)},
                   {QStringLiteral("ango"), s.ango},        {QStringLiteral("namaewa"), s.namedawa}};
    if (kind == Kind::haraihtmlcm) {
        q.append({QStringLiteral("tukiwa"), host == Host::contractList ? s.tukiwa : QString()});
        // Neither parent holds a value for it.
        q.append({QStringLiteral("donoden"), QString()});
    } else if (host == Host::contractList) {
        q.append({QStringLiteral("tukiwa"), s.tukiwa});
    }
    return q;
}

bool WriteOutScreen::sourceOf(const Screen* parent, Host* host, WriteOutSource* s) {
    if (auto* menu = qobject_cast<const MainMenuScreen*>(parent)) {
        *host = Host::mainMenu;
        *s = {menu->commandb, menu->nendawa, menu->iddawa, menu->ango, menu->namedawa, QString()};
        return true;
    }
    if (auto* list = qobject_cast<const ContractListScreen*>(parent)) {
        *host = Host::contractList;
        *s = {list->commandb, list->nendawa, list->kaiinidwa, list->ango, list->namedawa, list->tukiwa};
        return true;
    }
    return false;
}

void WriteOutScreen::start() {
    Host host = Host::mainMenu;
    WriteOutSource source;
    if (!sourceOf(parentScreen(), &host, &source)) return;
    const FormPairs fields = query(m_kind, host, source);
    const QString address = app()->mainurl + QLatin1String(script);
    app()->urldasub(address, fields);
    setStateValue(int(State::idle));
}

} // namespace kaden

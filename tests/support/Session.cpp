#include "Session.h"

#include "menu/ServerMessagePanel.h"

#include <QApplication>

namespace kaden::test {

Session::Session(const QList<QPair<QString, QString>>& settings) {
    for (const auto& [key, value] : settings)
        server.setSetting(key, value);
}

Session::~Session() = default;

bool Session::login(const QString& id, const QString& password) {
    if (!client)
        client = std::make_unique<Client>(home, server.address());
    if (!client->login(id, password)) {
        qWarning("login stopped in %s", qPrintable(app().stateName()));
        return false;
    }
    QApplication::setActiveWindow(client->window());
    if (!toIdleMenu(*client)) {
        qWarning("menu stopped in %s", qPrintable(menu()->stateName()));
        return false;
    }
    closeNotices();
    return true;
}

bool Session::toIdleMenu(Client& client) {
    auto* menu = qobject_cast<MainMenuScreen*>(client.app().child(QStringLiteral("mainmc")));
    const auto atMenu = [menu] {
        for (ServerMessagePanel* p : {menu->submesmc(), menu->magomesmc()})
            if (p && p->isShown())
                p->onOkPressed();
        ServerMessagePanel* second = menu->magomesmc();
        return menu->state() == MainMenuScreen::State::stop && !(second && second->isActive());
    };
    if (!client.stepUntil(atMenu))
        return false;
    App& a = client.app();
    a.gaidmc().pressOk();
    a.gaidxmc().pressOk();
    return client.stepUntil([&a] { return !a.gaidmc().isVisible() && !a.gaidxmc().isVisible(); });
}

void Session::closeNotices() {
    for (ServerMessagePanel* p : {menu()->submesmc(), menu()->magomesmc()})
        if (p && p->isShown())
            p->onOkPressed();
    app().gaidmc().pressOk();
    app().gaidxmc().pressOk();
    client->stepUntil([this] { return !app().gaidmc().isVisible() && !app().gaidxmc().isVisible(); });
}

QList<ReceivedRequest> Session::received(const QString& command) const {
    QList<ReceivedRequest> out;
    for (const ReceivedRequest& r : const_cast<TestServer&>(server).office().received())
        if (r.command == command)
            out.append(r);
    return out;
}

QString Session::field(const ReceivedRequest& r, const QString& name) {
    for (const auto& [n, v] : r.fields)
        if (n == name)
            return v;
    return QStringLiteral("<absent>");
}

} // namespace kaden::test

/*
 * Plays a clerk at the client's main window, from logging in down to single clicks and keystrokes.
 * login() runs start(), the client's own login and toIdleMenu() in that order; menu(), app() and
 * the view lookups dereference the client, so start() has to come first. Controls are found by
 * ownControl() within one screen's view, and typing and choosing build on that lookup. Waiting
 * goes through the client's stepUntil(), which drives the app while it checks a condition.
 */
#include "Session.h"
#include "app/StartupScreen.h"

#include "app/NoticeView.h"
#include "menu/ServerMessagePanel.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kaden::test {

Session::Session(const QList<QPair<QString, QString>>& settings) {
    for (const auto& [key, value] : settings)
        server.setSetting(key, value);
}

// Members are destroyed in reverse order of declaration: the client goes first, then the server
// and the home folder it was built on.
Session::~Session() = default;

Client& Session::start() {
    if (!client)
        client = std::make_unique<Client>(home, server.address(), true, transport);
    return *client;
}

bool Session::loginToIdleMenu(const QString& id, const QString& password) {
    return start().login(id, password) && menuIn(MainMenuScreen::State::stop);
}

bool Session::menuIn(MainMenuScreen::State s) {
    return client->stepUntil([this, s] { return menu()->state() == s; });
}

bool Session::login(const QString& id, const QString& password) {
    start();
    if (!client->login(id, password)) {
        qWarning("login stopped in %s", qPrintable(app().startup()->stateName()));
        return false;
    }
    // Qt gives keyboard focus to widgets of the active window, which the later typing and list
    // stepping rely on.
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
    // The condition also acts: each check presses OK on whichever panel is shown, so a second
    // panel that opens after the first is closed on a later step. The idle state alone is not
    // enough, since the menu may report it while the second panel is still active.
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

ScreenView* Session::screenView(const QString& screen) {
    return client->window()->findChild<ScreenView*>(screen);
}

QWidget* Session::ownControl(const QString& screen, const QString& name, const QMetaObject* kind) {
    ScreenView* v = screenView(screen);
    if (!v)
        return nullptr;
    // findChildren searches the whole subtree, so it also returns same-named controls of screens
    // nested in this view. Climbing from each hit to its nearest ScreenView tells them apart: a
    // playbutton inside a child screen stops at the child's view and is passed over.
    for (QWidget* w : v->findChildren<QWidget*>(name)) {
        if (!kind->cast(w))
            continue;
        QWidget* p = w->parentWidget();
        while (p && !qobject_cast<ScreenView*>(p))
            p = p->parentWidget();
        if (p == v)
            return w;
    }
    return nullptr;
}

QString Session::shown(const QString& screen, const QString& name) {
    auto* e = control<QLineEdit>(screen, name);
    return e ? e->text() : QStringLiteral("<no field %1>").arg(name);
}

bool Session::click(QWidget* w) {
    if (!w || !w->isVisible() || !w->isEnabled()) {
        qWarning("cannot click %s (visible %d enabled %d)", w ? qPrintable(w->objectName()) : "a missing control",
                 w && w->isVisible(), w && w->isEnabled());
        return false;
    }
    QTest::mouseClick(w, Qt::LeftButton);
    return true;
}

bool Session::typeOver(const QString& screen, const QString& name, const QString& text) {
    auto* e = control<QLineEdit>(screen, name);
    if (!click(e))
        return false;
    // With the old text selected, the first key replaces it; empty text sends no characters, so
    // Delete does the clearing.
    e->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(e, Qt::Key_Delete);
        return true;
    }
    typeText(e, text);
    // Compared afterwards because a field may refuse or cut input, for instance through a
    // validator or a maximum length.
    return e->text() == text;
}

bool Session::choose(const QString& screen, const QString& name, int index) {
    auto* combo = control<QComboBox>(screen, name);
    if (!combo || !combo->isVisible() || index < 0 || index >= combo->count())
        return false;
    combo->setFocus(Qt::TabFocusReason);
    // From item 1 to item 3 this sends Down twice, passing item 2; the second loop covers the way
    // back up.
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
    return combo->currentIndex() == index;
}

bool Session::choose(const QString& screen, const QString& name, const QString& item) {
    auto* combo = control<QComboBox>(screen, name);
    // findText gives -1 for an unknown item, which the index version turns down.
    return combo && choose(screen, name, combo->findText(item));
}

bool Session::closeNoticesWithOk() {
    App& a = app();
    for (NoticeBox* box : {&a.gaidmc(), &a.gaidxmc()})
        if (box->isVisible()) {
            auto* v = client->window()->findChild<NoticeView*>(box->instanceName());
            if (!v || !click(v->okButton()))
                return false;
        }
    return client->stepUntil([&a] { return !a.gaidmc().isVisible() && !a.gaidxmc().isVisible(); });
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

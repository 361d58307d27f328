#pragma once
// Shared set-up of the main menu tests: the one Session (a real stand-in
// head office, a real client with its window) and the ways to bring the menu
// to where a test wants it.
#include "HeadOffice.h"
#include "Members.h"
#include "Store.h"
#include "Session.h"
#include "shell/MainWindowView.h"
#include "menu/MainMenuScreen.h"
#include "menu/MainMenuView.h"
#include "menu/ServerMessagePanel.h"
#include "menu/ServerMessageView.h"

#include <QTest>

namespace kaden::test {

// The server time the tests pin, so that end times are exact.
inline constexpr qint64 kZikoku = 1800000000;

inline void postMessage(TestServer& s, int slot, const QString& html, qint64 until) {
    s.office().store().exec(QStringLiteral("INSERT INTO messages (site, slot, html, until) VALUES ('velmaron', ?, ?, ?)"
                                           " ON CONFLICT (site, slot) DO UPDATE SET html = excluded.html,"
                                           " until = excluded.until"),
                            {slot, html, until});
}

inline void clearMessages(TestServer& s) {
    s.office().store().exec(QStringLiteral("DELETE FROM messages WHERE site = 'velmaron'"));
}

// A function screen that is not built yet: a bare screen under the menu, so
// that a test sees whether the menu started it. A real one is used as it is.
inline Screen* childOrProbe(MainMenuScreen* menu, const QString& name) {
    if (Screen* s = menu->child(name))
        return s;
    return new Screen(name, menu->app(), menu);
}

inline MainMenuScreen* menuOf(Client& c) { return qobject_cast<MainMenuScreen*>(c.app().child(QStringLiteral("mainmc"))); }
inline MainMenuView* menuView(Client& c) { return c.window()->findChild<MainMenuView*>(); }
inline ServerMessageView* messageView(Client& c, ServerMessagePanel* panel) {
    return c.window()->findChild<ServerMessageView*>(panel->instanceName());
}
template <typename W = QWidget>
W* inMenu(Client& c, const QString& name) {
    return menuView(c)->findChild<W*>(name);
}

// A second client of the same session's head office to an idle menu (the
// session's own goes with Session::loginToIdleMenu).
inline bool loginToIdleMenu(Client& c, const QString& id, const QString& password) {
    return c.login(id, password) &&
           c.stepUntil([&] { return menuOf(c)->state() == MainMenuScreen::State::stop; });
}

} // namespace kaden::test

#pragma once
// One logged-in run against the stand-in head office, shared by the screen
// tests: a home folder, a server with the site settings the test pins, a
// client with its window, the way in to an idle main menu, and the hands of
// a clerk on the window: the controls of one screen's own form, clicked,
// typed into and chosen from as a user would.
#include "TestSupport.h"

#include "HeadOffice.h"
#include "app/ScreenView.h"
#include "menu/MainMenuScreen.h"
#include "shell/MainWindowView.h"

#include <QList>
#include <QPair>

namespace kaden::test {

class Session {
public:
    explicit Session(const QList<QPair<QString, QString>>& settings = {});
    virtual ~Session();

    // The client with its window, before any login (made once).
    Client& start();
    // Logs in and waits for the idle menu, the head office's messages read
    // and closed; false (with a warning) where it stopped.
    bool login(const QString& id, const QString& password);
    // Logs in and waits for the idle menu; the head office's messages are
    // whatever the test left, and stay as they are.
    bool loginToIdleMenu(const QString& id = QStringLiteral("lumo"), const QString& password = QStringLiteral("lumo"));
    // Steps until the menu is in state s.
    bool menuIn(MainMenuScreen::State s);
    // Both notice boxes and any message panel closed with their OK buttons.
    void closeNotices();
    // A client logged in: the head office's messages read and closed, the menu idle.
    static bool toIdleMenu(Client& client);

    // ---- a clerk's hands on the window ----
    // The view of a screen by instance name.
    ScreenView* screenView(const QString& screen);
    // A control of one screen's own form: the same names recur on other
    // screens (keisanbutton, playbutton, okdabutton ...), and a parent view
    // holds its children's views.
    template <class W = QWidget>
    W* control(const QString& screen, const QString& name) {
        return qobject_cast<W*>(ownControl(screen, name, &W::staticMetaObject));
    }
    // The text of a field of a screen's form as it shows.
    QString shown(const QString& screen, const QString& name);
    // A press with the mouse on a control the clerk can see and use.
    static bool click(QWidget* w);
    bool click(const QString& screen, const QString& name) { return click(control<QWidget>(screen, name)); }
    // Clicks into a field, selects what it holds and types over it.
    bool typeOver(const QString& screen, const QString& name, const QString& text);
    // Steps up or down a closed list with the keyboard, from the item it
    // shows, to item `index` (or the item with that text): every item passed
    // on the way is chosen too.
    bool choose(const QString& screen, const QString& name, int index);
    bool choose(const QString& screen, const QString& name, const QString& item);
    // The notice boxes closed with the OK buttons of their views.
    bool closeNoticesWithOk();

    App& app() { return client->app(); }
    MainMenuScreen* menu() { return qobject_cast<MainMenuScreen*>(app().child(QStringLiteral("mainmc"))); }
    template <typename T>
    T* screen(const QString& instanceName) {
        return findScreen<T>(app(), instanceName);
    }
    template <typename V>
    V* view(const QString& instanceName) {
        return client->window()->findChild<V*>(instanceName);
    }

    QString noticeText() { return app().gaidmc().tyuitext(); }
    quint32 noticeColor() { return app().gaidmc().color(); }
    // Requests of a command as the head office received them.
    QList<ReceivedRequest> received(const QString& command) const;
    // A field of a received request, "<absent>" when it was not sent.
    static QString field(const ReceivedRequest& r, const QString& name);

private:
    QWidget* ownControl(const QString& screen, const QString& name, const QMetaObject* kind);

public:
    TestHome home;
    TestServer server;
    // The client's transport when the test gives one before start() (it
    // must outlive the session); null: the client's own HTTP.
    Transport* transport = nullptr;
    std::unique_ptr<Client> client;
};

} // namespace kaden::test

#pragma once
// One logged-in run against the stand-in head office, shared by the screen
// tests: a home folder, a server with the site settings the test pins, a
// client with its window, and the way in to an idle main menu with the
// head office's messages read and closed as a user would.
#include "TestSupport.h"

#include "HeadOffice.h"
#include "menu/MainMenuScreen.h"
#include "shell/MainWindowView.h"

#include <QList>
#include <QPair>

namespace kaden::test {

class Session {
public:
    explicit Session(const QList<QPair<QString, QString>>& settings = {});
    virtual ~Session();

    // Logs in and waits for the idle menu; false (with a warning) where it stopped.
    bool login(const QString& id, const QString& password);
    // Both notice boxes and any message panel closed with their OK buttons.
    void closeNotices();
    // A client logged in: the head office's messages read and closed, the menu idle.
    static bool toIdleMenu(Client& client);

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

    TestHome home;
    TestServer server;
    std::unique_ptr<Client> client;
};

} // namespace kaden::test

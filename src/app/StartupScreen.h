#pragma once
#include "util/Export.h"
#include "FormTable.h"
#include "Screen.h"

namespace kaden {

class RememberToggle;
class SpecialMessagePanel;
class UpgradePanel;

// The start-up flow `startup`: from the address file through the connection
// screen, the site's settings, the special message and upgrade panels, the
// stored login and the system lock to the login form and the password
// check. It writes what it learns into the session on the application object
// (address, settings, stored login, the member's login values) and says
// loggedIn() once the main menu may open; it closes then and stays in `go`.
class KADEN_EXPORT StartupScreen : public StateScreen<StartupScreen> {
    Q_OBJECT
public:
    enum class State {
        start,      // 1 session values to their initial values
        yomu,       // 2 address file read
        setuzoku,   // 3 connection screen
        urlgo,      //   settings request sent
        loop,       // 4 wait for the settings
        setuparse,  // 5 settings parse
        tokumes,    // 6 special message panel
        airver,     // 7 upgrade panel
        cyomu,      // 8 stored-login request
        loop3,      //   wait for the stored login
        lockcheck,  // 9 system lock check
        lock,       //   halted for good
        stop,       // 10 login form
        ikeike,     // 11 password check sent
        passloop,   //   wait for the password check
        cooke,      // 12 remember step
        go,         // 13 main menu
    };
    Q_ENUM(State)

    StartupScreen(App* app, Screen* parent);

    // Runs start-up from state 1.
    void start() override;

    // Connection screen and login form.
    void onConnectPressed(int pointerY);
    void onLoginRequested();
    // After a start-up or login read that failed: the way forward. Reads
    // change nothing on the server, so they may be sent again; or the user
    // goes back to the connection screen (the typed values stay).
    bool readFailed() const { return m_readFailed; }
    void onRetryPressed();
    void onBackToConnectionPressed();

    static FormTable connectionTable();
    static FormTable loginTable();
    static FormTable retryTable();
    // A settings read answered with something that holds no settings.
    static QString unreadableSettingsText();
    // What the wait page says of a start-up read that failed.
    QString failureText() const { return m_failureText; }
    static QString noAnswerText() { return QStringLiteral("サーバーから応答がありませんでした。"); }
    // The login check's reply was no reply, or the head office could not check.
    static QString loginUnreadableText();
    static QString loginNotCheckedText();
    QString demoHint() const;
    bool upgradeDue() const;

    RememberToggle* nokosumc() const { return m_nokosumc; }
    SpecialMessagePanel* tokumesmc() const { return m_tokumesmc; }
    UpgradePanel* airvermc() const { return m_airvermc; }

Q_SIGNALS:
    // The password was accepted and the remember step is done.
    void loggedIn();

protected:
    friend StateScreen;
    void onEnter(State s);
    // The special message or the upgrade panel was passed.
    void childFinished(Screen* child, const Outcome& outcome) override;

private:
    void readAddressFile();
    void parseSettings();
    void startPasswordCheck();
    void finishPasswordCheck();
    void setReadFailed(bool on);

    RememberToggle* m_nokosumc = nullptr;
    SpecialMessagePanel* m_tokumesmc = nullptr;
    UpgradePanel* m_airvermc = nullptr;
    bool m_readFailed = false;
    QString m_failureText;
};

} // namespace kaden

#pragma once
#include "app/FormTable.h"
#include "app/Screen.h"

namespace kaden {

class LoadingIndicator;
class ServerMessagePanel;
class UnmatchedCountPanel;

// Main menu `mainmc`: the hub after login, for the rest of the run. Shows
// the site, the member and the server, reads the member record into the
// session, and starts the function screens (its children) by instance name
// with their hand-over values. Their outcomes bring it back to `stop` or `go`.
class KADEN_EXPORT MainMenuScreen : public StateScreen<MainMenuScreen> {
    Q_OBJECT
public:
    enum class State {
        idle,     // before login
        start,    // 1 member values and year range taken
        mesmachi, // 2 the first message panel runs
        idcheck,  // 3 login ID equal to the password?
        myomi,    // 4 member read sent
        loop,     //   waiting for the member record
        stop,     // 5 idle menu
        go,       // 6 the contract list runs
    };
    Q_ENUM(State)

    // Instance names of the children the buttons start.
    static constexpr const char* kRegistration = "tourokumc";
    static constexpr const char* kContractList = "ichiranmc";
    static constexpr const char* kContractWriteOut = "keiyakumc";
    static constexpr const char* kRefundWriteOut = "haraihtmlcm";
    static constexpr const char* kCalculator = "keisanmc";
    static constexpr const char* kBalance = "seikyumc";
    static constexpr const char* kMemberData = "kobetumc";
    // The confirmation module's file, beside the application.
    static constexpr const char* kConfirmationModule = "subharaikakuninmc";

    MainMenuScreen(App* app, Screen* parent);
    void start() override;

    static FormTable formTable();
    static QString registrationClosedText();
    static QString sameIdWarningText();

    // What the user does; the view forwards. Buttons arrive as
    // fields.userPress(), the year selector as fields.userChoose().
    void onPressed(const QString& name, int pointerY);
    void onChosen(const QString& name, int index);
    // Opens the registration with these hand-over values (a RegistrationEntry)
    // once the menu is next idle; closing it then reopens the contract list.
    void openRegistrationWhenIdle(const Values& entry);
    // Reads the member record again after a read that failed.
    void onRetryPressed();

    // Puts the loading indicator back to its hidden state.
    void lodhingstop();
    // The member read failed or was refused: the menu stays busy in its
    // wait and offers to read again.
    bool memberReadFailed() const { return state() == State::loop && m_readFailed; }

    // Values of the menu.
    QString iddawa, kaiinidwa, namedawa, ango, startnen, year, nendawa, commandb, nendo;

    ServerMessagePanel* submesmc() const { return m_submesmc; }
    ServerMessagePanel* magomesmc() const { return m_magomesmc; }
    UnmatchedCountPanel* misuumc() const { return m_misuumc; }
    LoadingIndicator* nowlodingmc() const { return m_nowlodingmc; }

Q_SIGNALS:
    // The confirmation module is wanted (the menu is busy and the loading
    // indicator runs). Whoever loads it stops the indicator with
    // lodhingstop() and clears `dame` when the module closes.
    void moduleRequested(const QString& moduleFile);

protected:
    friend StateScreen;
    void onEnter(State s);
    void childFinished(Screen* child, const Outcome& outcome) override;

private:
    void sendMemberRead();
    void enterStop();
    void showHeader();
    // Starts a write-out panel with the menu's year and member.
    void startWriteOut(const char* panel, const QString& command);

    // A registration asked for by a closing child, started once the menu is idle.
    Values m_pendingRegistration;
    bool m_registrationPending = false;
    // The open registration came from a contract row: closing it reopens the list.
    bool m_registrationFromList = false;
    bool m_readFailed = false;
    bool m_secondMessageDue = false;
    ServerMessagePanel* m_submesmc = nullptr;
    ServerMessagePanel* m_magomesmc = nullptr;
    UnmatchedCountPanel* m_misuumc = nullptr;
    LoadingIndicator* m_nowlodingmc = nullptr;
};

} // namespace kaden

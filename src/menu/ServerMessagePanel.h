#pragma once
#include "util/Export.h"
#include "app/Screen.h"

class QUrl;

namespace kaden {

// A head-office message panel: reads one message with its end time and
// shows it while it is current. The screen that holds it (its parent) is
// busy while the message is shown. Two uses, configured by PanelKind:
//  - first (`submesmc`, `submesyomu`): sent at once; the holder waits for it
//    (finished() once the member has acknowledged, or when there was none);
//  - second (`magomesmc`, `magomesyomu`): sent after a short pause; after the
//    OK it leaves the notice button `shirasebutton` that shows it again.
class KADEN_EXPORT ServerMessagePanel : public Screen {
    Q_OBJECT
public:
    enum class State {
        idle,   // never started
        pause,  // waiting before the request (second panel)
        loop,   // waiting for the reply
        seikyu, // the message is shown; OK waits
        okmae,  // acknowledged; the notice button offers it again
        ok,     // done; resting
    };
    Q_ENUM(State)

    enum class PanelKind { first, second };
    struct Config {
        QString instanceName;
        QString command;
        int pauseTicks = 0;
        bool offersNotice = false; // after OK: okmae with the notice button, else ok
    };
    static Config config(PanelKind kind);
    static constexpr int kSecondPauseTicks = 11;

    ServerMessagePanel(PanelKind kind, App* app, Screen* holder);

    // Reads the message afresh (from any state).
    void start() override;
    State state() const { return State(stateValue()); }
    const Config& panelConfig() const { return m_config; }

    // `okdabutton` and `shirasebutton`.
    void onOkPressed();
    void onShirasePressed();
    // A link in the message: opened in the browser like every page.
    void onLinkClicked(const QUrl& url);

    bool noticeOffered() const { return state() == State::okmae; }
    // The message as read (simple HTML) and its end time.
    QString messagewax, uyobip;

    // Current while the end time, as a number, is greater than the server
    // time `zikoku`. An end time that is missing or not a number never is.
    static bool isCurrent(const QString& uyobip, const QString& zikoku);

Q_SIGNALS:
    // The panel has done its part: the holder may go on.
    void finished();

protected:
    void tick() override;
    void enterWaitState(int s) override { enter(State(s)); }

private:
    void enter(State s);
    void send();
    void parse();
    void holdParent(bool on);

    Config m_config;
    int m_ticks = 0;
    bool m_holding = false;
};

} // namespace kaden

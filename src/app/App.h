#pragma once
#include "util/Export.h"
#include "Catalog.h"
#include "ClientSettings.h"
#include "FormTable.h"
#include "NoticeBox.h"
#include "Screen.h"
#include "Ticker.h"
#include "net/Browser.h"
#include "net/FormPairs.h"
#include "net/ReplyMap.h"
#include "net/Transport.h"

#include <memory>

namespace kaden {

class RememberToggle;
class SpecialMessagePanel;
class UpgradePanel;
class AccessMailPanel;

// New contracts may be registered: the year-change set-up is done
// (`setuyobie`) and not running (`syokiwa`). The menu, the calculator and
// the contract rows all go by this.
KADEN_EXPORT bool registrationOpen(const std::function<QString(const QString&)>& setuyomu);

// What the application object is given from outside.
struct KADEN_EXPORT AppEnvironment {
    ClientSettings settings;
    QString homeDir;                // the user's home folder; kaden/ lives below it
    Transport* transport = nullptr; // null: an HttpTransport with the cookie file in kaden/
    Browser* browser = nullptr;     // null: the system browser
    bool runTicker = true;          // false in tests, which step the ticker themselves
    const Catalog* catalog = nullptr; // the feature screens (shell::catalog()); null: start-up only
};

// The application object: root of the screen tree and owner of the session.
// Runs start-up as a chain of states from the address file to the main menu.
class KADEN_EXPORT App : public Screen, public ChannelHost {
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

    static constexpr int kClientVersion = 12;

    explicit App(AppEnvironment env, QObject* parent = nullptr);
    ~App() override;

    // Runs start-up from state 1.
    void begin();
    void enter(State s);
    State state() const { return State(stateValue()); }

    // Session values.
    QString mainurl, mainurlxx, mainidxx;
    int airversion = kClientVersion;
    QString idwa, passwa, namedawa, kanriname, idnowa;
    // The head office's key for signing page addresses (net/PageSigner.h) and how
    // far its clock is ahead of ours; both from the password check.
    QString pageKey;
    qint64 serverClockOffset = 0;
    QString tomarub, passb;
    int passkesu = 0, nokosu = 0;
    QString mapurl, goomapato;
    // Notice request values, as last asked for.
    QString tyui;
    quint32 gaidcolor = 0x006600;
    int gaidy = 200;
    // Where the user last pressed, in window pixels; notices go 100 above.
    int pointerY = 300;
    int noticeY() const { return pointerY - 100; }

    // The member record read at the main menu (`shibukobetu`): by the names
    // the screens know it under (kaiyubin, kaidenwa, ginwa, pcfax, faxno,
    // email, hatucheck, kaiyomi, kaishibu, uyobi6), and the raw reply
    // (`syumeitotal`, `syoumei`n ...).
    QString member(const QString& name) const { return m_member.value(name); }
    void setMember(const QString& name, const QString& value) { m_member.insert(name, value); }
    QString memberRecord(const QString& key) const { return mapLookup(m_memberRecord, key); }
    void takeMemberRecord(const ReplyMap& reply);
    // New contracts may be registered: the year-change set-up is done
    // (`setuyobie`) and not running (`syokiwa`).
    bool registrationOpen() const;
    const Catalog* catalog() const { return m_env.catalog; }

    // Shared operations.
    QString setuyomu(const QString& key) const { return mapLookup(m_settings, key); }
    QString cookeyyomu(const QString& key) const { return mapLookup(m_storedLogin, key); }
    void gaid(const QString& text, quint32 rgb, int y);
    void gaidx(const QString& text, quint32 rgb, int y);
    bool urldasub(const QString& url, const FormPairs& fields);
    void openAddress(const QString& url);
    void openHelp();
    // A host setting, or when it is empty the server the client is connected to.
    QString serverOr(const QString& configured) const;
    void openMapSearch(const QString& address);
    bool kakuurl();
    // A local file (address, cookies) could not be written: one notice per run.
    void localFileNotWritten();
    static QString localFileNotWrittenText();
    void applicationExit();
    bool exited() const { return m_exited; }

    // Connection screen and login form.
    void onConnectPressed(int pointerY);
    void onLoginRequested();
    // After a start-up or login read that failed: the way forward. Reads
    // change nothing on the server, so they may be sent again; or the user
    // goes back to the connection screen (the typed values stay).
    bool readFailed() const { return m_readFailed; }
    void onRetryPressed();
    void onBackToConnectionPressed();
    static FormTable retryTable();

    // Parts and children.
    NoticeBox& gaidmc() { return m_gaidmc; }
    NoticeBox& gaidxmc() { return m_gaidxmc; }
    Ticker& ticker() { return m_ticker; }
    const ClientSettings& clientSettings() const { return m_env.settings; }
    RememberToggle* nokosumc() const { return m_nokosumc; }
    SpecialMessagePanel* tokumesmc() const { return m_tokumesmc; }
    UpgradePanel* airvermc() const { return m_airvermc; }
    AccessMailPanel* mail() const { return m_mail; }
    Browser* browser() const { return m_browser; }
    QString addressFile() const;
    QString cookieFile() const;
    // The client's own folder, kaden/ in the user's home (address, cookies, drafts).
    QString localFolder() const;
    static FormTable connectionTable();
    static FormTable loginTable();
    QString demoHint() const;
    bool upgradeDue() const;

    // ChannelHost
    QString baseUrl() const override { return mainurl; }
    Transport* transport() override { return m_transport; }
    void channelNotice(const QString& text, quint32 rgb, bool second) override;
    void channelReplied() override { m_ticker.requestStep(); }

    // Continuations that the start-up panels call.
    void specialMessageDone();
    void upgradeAccepted();

    // One step of the whole tree (the ticker calls it).
    void step();

Q_SIGNALS:
    void exitRequested();
    void stepped();

protected:
    void tick() override;

private:
    void readAddressFile();
    void parseSettings();
    void startPasswordCheck();
    void setReadFailed(bool on);
    void finishPasswordCheck();

    AppEnvironment m_env;
    std::unique_ptr<HttpTransport> m_ownTransport;
    std::unique_ptr<Browser> m_ownBrowser;
    Transport* m_transport = nullptr;
    Browser* m_browser = nullptr;
    Ticker m_ticker;
    NoticeBox m_gaidmc;
    NoticeBox m_gaidxmc;
    ReplyMap m_settings;
    ReplyMap m_storedLogin;
    RememberToggle* m_nokosumc = nullptr;
    SpecialMessagePanel* m_tokumesmc = nullptr;
    UpgradePanel* m_airvermc = nullptr;
    AccessMailPanel* m_mail = nullptr;
    Values m_member;
    ReplyMap m_memberRecord;
    bool m_exited = false;
    bool m_toldNotWritten = false;
    bool m_readFailed = false;
};

} // namespace kaden

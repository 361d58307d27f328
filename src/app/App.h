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

class StartupScreen;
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

// The application object: root of the screen tree and owner of the session:
// the session values, the settings map, the stored-login map and the member
// record, the notice boxes, the transport and the browser. Its children are
// the start-up flow (StartupScreen), the access mail and the main menu.
class KADEN_EXPORT App : public Screen, public ChannelHost {
    Q_OBJECT
public:
    static constexpr int kClientVersion = 12;

    explicit App(AppEnvironment env, QObject* parent = nullptr);
    ~App() override;

    // Runs start-up from state 1.
    void begin();
    // Session values to their initial values (start-up's first state).
    void resetSession();
    // The site's settings as read at start-up (`setuyomu`), and the stored login (`cyomu`).
    void takeSettings(const ReplyMap& settings);
    void takeStoredLogin(const ReplyMap& storedLogin) { m_storedLogin = storedLogin; }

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
    // Keeps the address and site ID of this connection in the address file.
    void kakuurl();
    // A local file (address, cookies) could not be written: one notice per run.
    void localFileNotWritten();
    static QString localFileNotWrittenText();
    void applicationExit();
    bool exited() const { return m_exited; }
    // As the run ends: tells the head office so, and the session the login
    // opened ends at once. Waits for the answer waitMs at most.
    void closeSession(int waitMs);

    // Parts and children.
    NoticeBox& gaidmc() { return m_gaidmc; }
    NoticeBox& gaidxmc() { return m_gaidxmc; }
    Ticker& ticker() { return m_ticker; }
    const ClientSettings& clientSettings() const { return m_env.settings; }
    StartupScreen* startup() const { return m_startup; }
    AccessMailPanel* mail() const { return m_mail; }
    Browser* browser() const { return m_browser; }
    QString addressFile() const;
    QString cookieFile() const;
    // The client's own folder, kaden/ in the user's home (address, cookies, drafts).
    QString localFolder() const;

    // ChannelHost
    QString baseUrl() const override { return mainurl; }
    Transport* transport() override { return m_transport; }
    void channelNotice(const QString& text, quint32 rgb, bool second) override;
    void channelReplied() override { m_ticker.requestStep(); }

    // One step of the whole tree (the ticker calls it).
    void step();

Q_SIGNALS:
    void exitRequested();
    void stepped();

protected:
    void tick() override;

private:
    void loggedIn();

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
    StartupScreen* m_startup = nullptr;
    AccessMailPanel* m_mail = nullptr;
    Values m_member;
    ReplyMap m_memberRecord;
    bool m_exited = false;
    bool m_toldNotWritten = false;
};

} // namespace kaden

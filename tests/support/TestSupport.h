#pragma once
#include "HttpFrontend.h"
#include "ScriptedTransport.h"
#include "app/App.h"
#include "net/Browser.h"

#include <QTemporaryDir>
#include <QUrl>
#include <functional>
#include <memory>

class HeadOffice;
class QWidget;

namespace kaden {
class MainWindowView;
}

namespace kaden::test {

// A fresh home folder for the client (HOME points at it while it lives).
class TestHome {
public:
    TestHome();
    ~TestHome();
    QString path() const { return m_dir.path(); }
    QString file(const QString& relative) const { return m_dir.path() + QLatin1Char('/') + relative; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

// The stand-in head office in this process, on a free port, with a fresh
// database seeded with the demo site.
// The test certificate and key (tests/data/tls) a test server speaks HTTPS with.
HttpTls testTls();
QString testCertificateFile();

class TestServer {
public:
    // https: 1 speaks HTTPS with the test certificate, 0 plain HTTP, -1 as
    // KADEN_TEST_HTTPS says.
    explicit TestServer(bool seedDemo = true, int https = -1);
    ~TestServer();
    HeadOffice& office() { return *m_office; }
    QString address() const; // "http://127.0.0.1:PORT/"
    QString dbPath() const { return m_dir.path() + QStringLiteral("/head-office.sqlite"); }
    // Requests received for a command, in order.
    int countCommand(const QString& command) const;
    void setSetting(const QString& key, const QString& value);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<HeadOffice> m_office;
};

// Records what the client opened in the browser.
class RecordingBrowser : public Browser {
public:
    bool open(const QUrl& url) override {
        opened.append(url);
        return !failNext;
    }
    QList<QUrl> opened;
    bool failNext = false;
};

// One client run: the application object with a real HTTP transport, a
// recording browser, the ticker stepped by the test, and optionally the window.
class Client {
public:
    // `transport`: the client's, when the test gives one (it must outlive the
    // client); null: an HTTP transport of its own.
    // `settings`: client settings of the test's own (KEY, VALUE).
    Client(const TestHome& home, const QString& serverAddress, bool withWindow = true, Transport* transport = nullptr,
           const QList<QPair<QString, QString>>& settings = {})
        : Client(home.path(), serverAddress, withWindow, transport, settings) {}
    // A client on a home folder made elsewhere (a child process's parent).
    Client(const QString& homePath, const QString& serverAddress, bool withWindow = true,
           Transport* transport = nullptr, const QList<QPair<QString, QString>>& settings = {});
    ~Client();
    App& app() { return *m_app; }
    MainWindowView* window() { return m_window.get(); }
    RecordingBrowser& browser() { return m_browser; }

    void step(int n = 1);
    // Steps (and lets replies in) until the condition holds; false after the
    // bound. The bound is wall time, and generous: a reply under the
    // sanitizers on a loaded machine can take seconds, and the ticks run
    // meanwhile as fast as the machine steps them.
    bool stepUntil(const std::function<bool()>& condition, int maxMs = kWaitMs);
    static constexpr int kWaitMs = 30000;
    // Start-up from the address file to the connection screen.
    bool toConnectionScreen();
    // Start-up from the address file to the login form (connect pressed).
    bool toLoginForm();
    // The whole way in with the demo login.
    bool login(const QString& id = QStringLiteral("lumo"), const QString& password = QStringLiteral("lumo"));

private:
    RecordingBrowser m_browser;
    std::unique_ptr<App> m_app;
    std::unique_ptr<MainWindowView> m_window;
};

// One client run on a scripted head office (ScriptedTransport, the replies
// of tests/data/replies), models only: no server, no window. For rule tests
// that look at the exact requests and at odd replies.
class ScriptedClient {
public:
    // Site settings over the stored settings reply.
    explicit ScriptedClient(const TestHome& home, const QList<QPair<QString, QString>>& settings = {});
    ~ScriptedClient();
    App& app() { return *m_app; }
    ScriptedTransport& transport() { return m_transport; }
    RecordingBrowser& browser() { return m_browser; }
    void step(int n = 1);
    bool stepUntil(const std::function<bool()>& condition, int maxMs = Client::kWaitMs);
    // The whole way in, to the idle main menu.
    bool login();

private:
    ScriptedTransport m_transport;
    RecordingBrowser m_browser;
    std::unique_ptr<App> m_app;
};

// The process's resident memory now and its peak (VmRSS, VmHWM of
// /proc/self/status), in KB; -1 where unknown.
qint64 residentKb();
qint64 peakResidentKb();
// Starts the peak afresh from the memory resident now; false where the
// system cannot.
bool resetPeakResident();

// A screen of the tree by instance name (the first found, depth first).
Screen* findScreen(Screen* root, const QString& instanceName);
template <typename T>
T* findScreen(App& app, const QString& instanceName) {
    return qobject_cast<T*>(findScreen(&app, instanceName));
}

// Grabs a widget to PNG under $KADEN_SHOTS (or the current folder); returns the path.
QString grabPng(QWidget* widget, const QString& name);
// Types text as a user would, one key event per character (Japanese too).
void typeText(QWidget* widget, const QString& text);
// Clicks a button found by objectName below root.
void clickButton(QWidget* root, const QString& name);

} // namespace kaden::test

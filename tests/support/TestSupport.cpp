/*
 * Builds the surroundings a test runs in: a temporary home folder, a head office server on a free
 * local port, and a client wired to it or to a scripted transport. Both clients switch the app's
 * own ticker off, so the app advances when step() or stepUntil() is called, each turn processing
 * Qt events and then stepping the app once. Login follows the startup screen through its states:
 * setuzoku, then stop with the login form, then on towards the menu. The remaining helpers read
 * process memory, save screenshots, and send keys and clicks to widgets.
 */
#include "TestSupport.h"
#include "app/StartupScreen.h"

#include "shell/ModuleLoader.h"

#include "HeadOffice.h"
#include "shell/MainWindowView.h"
#include "shell/ScreenCatalog.h"

#include <QAbstractButton>
#include <QFile>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace kaden::test {

// HOME is changed for the whole process and put back by the destructor, so these objects must be
// nested, not overlapped: each restores the value it found.
TestHome::TestHome() {
    QStandardPaths::setTestModeEnabled(true);
    m_oldHome = qgetenv("HOME");
    qputenv("HOME", m_dir.path().toUtf8());
}

TestHome::~TestHome() { qputenv("HOME", m_oldHome); }

namespace {
// KADEN_TEST_HTTPS=1: the test server speaks HTTPS with the test certificate,
// and clients trust it as their authority.
bool overHttps() { return qEnvironmentVariableIntValue("KADEN_TEST_HTTPS") == 1; }
QString tlsFile(const char* name) {
    return qEnvironmentVariable("KADEN_TEST_DATA") + QStringLiteral("/tls/") + QString::fromLatin1(name);
}
} // namespace

QString testCertificateFile() { return tlsFile("head-office-cert.pem"); }

HttpTls testTls() {
    HttpTls tls;
    // Pairs each file name with the field it fills, so one loop loads both; a missing file ends
    // the test run at once.
    for (const auto& [name, into] : {std::pair{"head-office-cert.pem", &tls.certificate}, {"head-office-key.pem", &tls.key}}) {
        QFile f(tlsFile(name));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("no test certificate %s", name);
        *into = f.readAll();
    }
    return tls;
}

TestServer::TestServer(bool seedDemo, int https) {
    m_office = std::make_unique<HeadOffice>(dbPath());
    // https = 1 forces HTTPS and 0 forces plain HTTP; a negative value leaves it to the
    // environment variable. The certificate has to be in place before listen() below.
    if (https == 1 || (https < 0 && overHttps()))
        m_office->setTls(testTls());
    QString error;
    if (!m_office->open(&error))
        qFatal("head office did not open: %s", qPrintable(error));
    if (seedDemo)
        m_office->seedDemo();
    // Recording starts before listening, so the first request is already there for countCommand()
    // to count.
    m_office->recordRequests(20000);
    // Port 0 lets the system pick a free port, so several servers can run side by side; a result
    // of 0 means failure.
    if (m_office->listen(QHostAddress::LocalHost, 0) == 0)
        qFatal("head office did not listen");
}

TestServer::~TestServer() = default;

QString TestServer::address() const { return m_office->baseAddress(); }

int TestServer::countCommand(const QString& command) const {
    int n = 0;
    for (const auto& r : m_office->received())
        if (r.command == command)
            ++n;
    return n;
}

void TestServer::setSetting(const QString& key, const QString& value) {
    m_office->setSetting(QStringLiteral("velmaron"), key, value);
}

Client::Client(const QString& homePath, const QString& serverAddress, bool withWindow, Transport* transport,
               const QList<QPair<QString, QString>>& settings) {
    AppEnvironment env;
    env.transport = transport;
    env.homeDir = homePath;
    env.settings.set(QStringLiteral("defaultServer"), serverAddress);
    env.settings.set(QStringLiteral("requestTimeoutMs"), QStringLiteral("5000"));
    if (overHttps())
        env.settings.set(QStringLiteral("caFile"), testCertificateFile());
    // Applied after the defaults above, so that a test can give its own value for a key such as
    // requestTimeoutMs.
    for (const auto& [key, value] : settings)
        env.settings.set(key, value);
    env.browser = &m_browser;
    env.catalog = &shell::catalog();
    env.runTicker = false;
    m_app = std::make_unique<App>(std::move(env));
    if (withWindow) {
        m_window = std::make_unique<MainWindowView>(m_app.get());
        // The test binaries live apart from the application: the module is
        // taken from the build's module folder.
        if (ModuleLoader* modules = m_window->moduleLoader())
            modules->setSearchDirs({QStringLiteral(KADEN_MODULE_DIR)});
        m_window->resize(1280, 800);
        m_window->show();
    }
}

Client::~Client() {
    // The window was built on a raw pointer to the app, so it has to go first.
    m_window.reset();
    m_app.reset();
}

void Client::step(int n) {
    for (int i = 0; i < n; ++i) {
        QCoreApplication::processEvents();
        m_app->step();
    }
}

// The condition is tested before the clock, so one that already holds returns true without a step,
// and one that comes true on the last step still counts even if the time has run out by then.
bool Client::stepUntil(const std::function<bool()>& condition, int maxMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > maxMs)
            return false;
        // Takes in what has arrived (replies) rather than sleeping; then one
        // step. processEvents does not wait for events: the ticks run as fast
        // as the loop goes, so what the product times in ticks (a notice that
        // closes by itself, a watcher's pass) passes quickly beside a reply.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        m_app->step();
    }
    return true;
}

bool Client::toConnectionScreen() {
    // begin() is for an app that is not running yet; an active one is just stepped on.
    if (!m_app->isActive())
        m_app->begin();
    return stepUntil([this] { return m_app->startup()->state() == StartupScreen::State::setuzoku; });
}

bool Client::toLoginForm() {
    // Already at the login form: connecting again is skipped, so login() can be called after
    // toLoginForm().
    if (m_app->startup()->state() == StartupScreen::State::stop)
        return true;
    if (!toConnectionScreen())
        return false;
    m_app->startup()->onConnectPressed(300);
    return stepUntil([this] { return m_app->startup()->state() == StartupScreen::State::stop; });
}

bool Client::login(const QString& id, const QString& password) {
    if (!toLoginForm())
        return false;
    m_app->startup()->fields.set(QStringLiteral("tomarubx"), id);
    m_app->startup()->fields.set(QStringLiteral("passbx"), password);
    m_app->startup()->onLoginRequested();
    return stepUntil([this] { return m_app->startup()->state() == StartupScreen::State::go; });
}

namespace {
qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   12345 kB" loses its key, is trimmed to "12345 kB" and split at the
    // space, giving 12345. The key is passed with its colon so that it matches the whole name.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLongLong();
    return -1;
}
} // namespace

qint64 residentKb() { return statusKb("VmRSS:"); }
qint64 peakResidentKb() { return statusKb("VmHWM:"); }
// On Linux, writing 5 to clear_refs resets the peak resident size to the current one, so a later
// peakResidentKb() covers just what ran since. False means the peak still includes earlier work.
bool resetPeakResident() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

QString grabPng(QWidget* widget, const QString& name) {
    QString dir = qEnvironmentVariable("KADEN_SHOTS");
    if (dir.isEmpty())
        dir = QDir::currentPath() + QStringLiteral("/shots");
    QDir().mkpath(dir);
    const QString path = dir + QLatin1Char('/') + name + QStringLiteral(".png");
    // Lets pending layout and paint events run first, so the picture shows the widget's current
    // state.
    QCoreApplication::processEvents();
    widget->grab().save(path);
    return path;
}

void typeText(QWidget* widget, const QString& text) {
    // The character travels as the event's text with an unknown key code, so Japanese text can be
    // typed without a matching key. Each QChar is one event; a character outside the basic plane
    // arrives as two.
    for (QChar ch : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
}

void clickButton(QWidget* root, const QString& name) {
    auto* b = root->findChild<QAbstractButton*>(name);
    if (!b)
        qFatal("no button %s", qPrintable(name));
    QTest::mouseClick(b, Qt::LeftButton);
}

ScriptedClient::ScriptedClient(const TestHome& home, const QList<QPair<QString, QString>>& settings) {
    QStandardPaths::setTestModeEnabled(true);
    if (!settings.isEmpty()) {
        // The stored settings reply with the test's values in place.
        QStringList pairs = ScriptedTransport::storedReply(QStringLiteral("setuyomu")).split(QLatin1Char('&'));
        for (const auto& [key, value] : settings) {
            bool found = false;
            // The "=" belongs to the match: the key "yobi" must not hit "yobic=1500". With the
            // setting b=7, "a=1&b=2" becomes "a=1&b=7"; a key found nowhere is appended instead.
            for (QString& p : pairs)
                if (p.startsWith(key + QLatin1Char('='))) {
                    p = key + QLatin1Char('=') + value;
                    found = true;
                }
            if (!found)
                pairs << key + QLatin1Char('=') + value;
        }
        m_transport.answer(QStringLiteral("setuyomu"), pairs.join(QLatin1Char('&')));
    }
    AppEnvironment env;
    env.homeDir = home.path();
    // Nothing connects to this address, as every request goes to m_transport; it just gives the
    // app a server to form its URLs from.
    env.settings.set(QStringLiteral("defaultServer"), QStringLiteral("http://head-office.test/"));
    env.transport = &m_transport;
    env.browser = &m_browser;
    env.catalog = &shell::catalog();
    env.runTicker = false;
    m_app = std::make_unique<App>(std::move(env));
}

ScriptedClient::~ScriptedClient() = default;

void ScriptedClient::step(int n) {
    for (int i = 0; i < n; ++i) {
        QCoreApplication::processEvents();
        m_app->step();
    }
}

bool ScriptedClient::stepUntil(const std::function<bool()>& condition, int maxMs) {
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > maxMs)
            return false;
        QCoreApplication::processEvents();
        m_app->step();
    }
    return true;
}

bool ScriptedClient::login() {
    m_app->begin();
    if (!stepUntil([this] { return m_app->startup()->state() == StartupScreen::State::setuzoku; }))
        return false;
    m_app->startup()->onConnectPressed(300);
    if (!stepUntil([this] { return m_app->startup()->state() == StartupScreen::State::stop; }))
        return false;
    m_app->startup()->fields.set(QStringLiteral("tomarubx"), QStringLiteral("lumo"));
    m_app->startup()->fields.set(QStringLiteral("passbx"), QStringLiteral("lumo"));
    m_app->startup()->onLoginRequested();
    // Looked up right after the request is sent, so the menu screen has to exist in the tree
    // before the login reply is handled; a null result makes the login fail.
    Screen* menu = findScreen(m_app.get(), QStringLiteral("mainmc"));
    return menu && stepUntil([menu] { return menu->stateName() == QLatin1String("stop"); });
}

// Searches depth first, a screen before its children, so where a name occurs twice the first in
// that order wins; null when there is none.
Screen* findScreen(Screen* root, const QString& instanceName) {
    if (root->instanceName() == instanceName)
        return root;
    for (Screen* c : root->childScreens())
        if (Screen* s = findScreen(c, instanceName))
            return s;
    return nullptr;
}

} // namespace kaden::test

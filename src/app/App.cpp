/*
 * Ties the client together: it sets up the transport, the browser, the start screens and the two
 * notice boxes, and holds the session values the other screens read. After begin(), each step runs
 * the tick and then emits stepped; a login starts the mail panel and the main screen. Notices from
 * all sides end in gaid or gaidx, and pages for the browser go through urldasub, which signs those
 * of the head office. The session must be closed with closeSession before resetSession clears its
 * key.
 */
#include "App.h"
#include "Platform.h"

#include "StartPanels.h"
#include "StartupScreen.h"
#include "net/Channel.h"
#include "net/CookieJar.h"
#include "net/PageSigner.h"
#include "net/Scripts.h"
#include "util/AddressFile.h"
#include "util/LocalFile.h"
#include "util/Text.h"

#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QTimer>
#include <QUrl>

namespace kaden {

App::App(AppEnvironment env, QObject* parent)
    : Screen(QStringLiteral("app"), nullptr, nullptr, LoadFailure::StartupNotice), m_env(std::move(env)),
      m_gaidmc(QStringLiteral("gaidmc"), NoticeBox::Form::loginTime),
      m_gaidxmc(QStringLiteral("gaidxmc"), NoticeBox::Form::passOver) {
    setParent(parent);
    adoptApp(this);
    // The home folder must be settled before the transport is made, because the path of the cookie
    // file is built from it.
    if (m_env.homeDir.isEmpty())
        m_env.homeDir = platform::homeFolder();
    // A transport or browser passed in through the environment is used but not owned; one made
    // here is owned by m_ownTransport or m_ownBrowser.
    if (m_env.transport) {
        m_transport = m_env.transport;
    } else {
        m_ownTransport = std::make_unique<HttpTransport>(cookieFile(), m_env.settings.requestTimeoutMs());
        m_ownTransport->setMaxReplyBytes(m_env.settings.maxReplyBytes());
        // A head office with a certificate of its own authority (the demo's).
        if (!m_env.settings.caFile().isEmpty())
            m_ownTransport->trustCertificates(m_env.settings.caFile());
        m_ownTransport->cookieJar()->setSaveFailed([this] { localFileNotWritten(); });
        m_transport = m_ownTransport.get();
    }
    if (m_env.browser) {
        m_browser = m_env.browser;
    } else {
        m_ownBrowser = std::make_unique<DesktopBrowser>();
        m_browser = m_ownBrowser.get();
    }
    m_ticker.setStep([this] { step(); });
    m_startup = new StartupScreen(this, this);
    connect(m_startup, &StartupScreen::loggedIn, this, &App::loggedIn);
    m_mail = new AccessMailPanel(this, this);
    createCatalogChildren(this);
}

App::~App() {
    // Nothing the client asked to keep is left unwritten.
    finishLocalWrites();
}

QString App::localFolder() const { return m_env.homeDir + QStringLiteral("/kaden"); }
QString App::addressFile() const { return localFolder() + QStringLiteral("/mainurl.dat"); }
QString App::cookieFile() const { return localFolder() + QStringLiteral("/cookies.txt"); }

void App::begin() {
    setActive(true);
    setShown(true);
    m_startup->start();
    // With runTicker off nothing moves by itself, and whoever runs the app has to call step().
    if (m_env.runTicker)
        m_ticker.start();
}

void App::loggedIn() {
    m_gaidmc.setForm(NoticeBox::Form::click);
    m_mail->start();
    startChild(QStringLiteral("mainmc"));
}

void App::resetSession() {
    mainurl = mainurlxx = mainidxx = QString();
    idwa = passwa = namedawa = kanriname = idnowa = QString();
    pageKey = QString();
    serverClockOffset = 0;
    tomarub = passb = QString();
    passkesu = nokosu = 0;
    m_member.clear();
    m_memberRecord.clear();
    // The map addresses go back to their defaults here; takeSettings replaces them only if the
    // server sends mapd or mape.
    mapurl = m_env.settings.mapHost() + QStringLiteral("maps?f=q&hl=ja&geocode=&q=");
    goomapato = QStringLiteral("&src=1&selop=&from=map_tp&sw=1");
}

void App::takeSettings(const ReplyMap& settings) {
    m_settings = settings;
    if (m_settings.contains(QStringLiteral("mapd")))
        mapurl = mojiokikae(setuyomu(QStringLiteral("mapd")));
    if (m_settings.contains(QStringLiteral("mape")))
        goomapato = mojiokikae(setuyomu(QStringLiteral("mape")));
}

void App::step() {
    runTick();
    // Emitted after the tick, so listeners see the state that this step has produced.
    Q_EMIT stepped();
}

void App::tick() {
    m_gaidmc.tick();
    m_gaidxmc.tick();
}

void App::takeMemberRecord(const ReplyMap& reply) {
    // The names the screens use, with their keys in the record.
    static const QList<QPair<QString, QString>> names = {
        {QStringLiteral("kaiyubin"), QStringLiteral("uyubin")}, {QStringLiteral("kaidenwa"), QStringLiteral("udenwa")},
        {QStringLiteral("ginwa"), QStringLiteral("uyobi5")},    {QStringLiteral("pcfax"), QStringLiteral("uyobim")},
        {QStringLiteral("faxno"), QStringLiteral("ufaxno")},    {QStringLiteral("email"), QStringLiteral("uemail")},
        {QStringLiteral("hatucheck"), QStringLiteral("uyobil")}, {QStringLiteral("kaiyomi"), QStringLiteral("uyobi3")},
        {QStringLiteral("kaishibu"), QStringLiteral("uyobi4")}, {QStringLiteral("uyobi6"), QStringLiteral("uyobi6")},
    };
    // The whole reply is kept beside the renamed values. Every name in the list is written again
    // each time, so no value of an earlier record stays behind.
    m_memberRecord = reply;
    for (const auto& [name, key] : names)
        m_member.insert(name, mapLookup(reply, key));
}

// Open only while setuyobie is "1" and syokiwa is not "1"; if both are empty, registration is
// closed.
bool registrationOpen(const std::function<QString(const QString&)>& setuyomu) {
    return setuyomu(QStringLiteral("setuyobie")) == QLatin1String("1") &&
           setuyomu(QStringLiteral("syokiwa")) != QLatin1String("1");
}

bool App::registrationOpen() const {
    return kaden::registrationOpen([this](const QString& k) { return setuyomu(k); });
}

void App::kakuurl() {
    // Written while the client goes on; a failed write is told once known.
    const auto bytes = addressFileBytes(mainurlxx, mainidxx);
    // No bytes means the address could not be put into the file's form, so the user is told at
    // once and no write is started.
    if (!bytes) {
        localFileNotWritten();
        return;
    }
    writeLocalFileLater(addressFile(), *bytes, false, this, [this](bool written) {
        if (!written) localFileNotWritten();
    });
}

void App::localFileNotWritten() {
    // Said once per run: the connection still works, only the next start
    // will not remember it.
    if (m_toldNotWritten)
        return;
    m_toldNotWritten = true;
    gaid(localFileNotWrittenText(), 0xCC0000, noticeY());
}

QString App::localFileNotWrittenText() {
    return QStringLiteral("この端末の kaden フォルダーに書き込めないため、接続先とログインの記憶を保存できませんでした。\r"
                          "次回の起動時は接続先をもう一度入力してください。");
}

// gaid and gaidx differ only in the box they show. Both write tyui, gaidcolor and gaidy, which
// therefore describe the latest notice of either box.
void App::gaid(const QString& text, quint32 rgb, int y) {
    tyui = text;
    gaidcolor = rgb;
    gaidy = y;
    m_gaidmc.show(text, rgb, y);
}

void App::gaidx(const QString& text, quint32 rgb, int y) {
    tyui = text;
    gaidcolor = rgb;
    gaidy = y;
    m_gaidxmc.show(text, rgb, y);
}

void App::channelNotice(const QString& text, quint32 rgb, bool second) {
    if (second)
        gaidx(text, rgb, noticeY());
    else
        gaid(text, rgb, noticeY());
}

bool App::urldasub(const QString& url, const FormPairs& fieldsToSend) {
    // The head office's pages are signed for the logged-in member; other
    // addresses (help, maps) go out as they are.
    const bool headOfficePage = !mainurl.isEmpty() && url == mainurl + QStringLiteral("kakidashi8.cgi");
    // The signature's time is this machine's clock in seconds plus serverClockOffset, so a wrong
    // local clock can be evened out. With a clock of 1000 and an offset of -30, the page is signed
    // for 970.
    const QUrl u = urlWithFields(
        url, headOfficePage ? PageSigner::sign(fieldsToSend, idwa, pageKey,
                                               QDateTime::currentSecsSinceEpoch() + serverClockOffset)
                            : fieldsToSend);
    if (!u.isValid() || !m_browser->open(u)) {
        gaid(QStringLiteral("例外エラーが発生しました。"), 0xCC0000, noticeY());
        return false;
    }
    return true;
}

void App::openAddress(const QString& url) { urldasub(url, {}); }

// The first address that is not empty wins: the configured one, the connected server, the one
// typed, then the default.
QString App::serverOr(const QString& configured) const {
    if (!configured.isEmpty()) return configured;
    // The server connected to, else the one typed on the connection page.
    if (!mainurlxx.isEmpty()) return mainurlxx;
    const QString typed = removeAsciiSpaces(m_startup->fields.value(QStringLiteral("mainurlx")));
    return typed.isEmpty() ? m_env.settings.defaultServer() : typed;
}

void App::openHelp() { openAddress(serverOr(m_env.settings.helpHost()) + QStringLiteral("kaden/subhelpair.html")); }

void App::openMapSearch(const QString& address) {
    // The address is percent-encoded as UTF-8, so an & or = in it cannot be read as part of the
    // query.
    openAddress(mapurl + QString::fromLatin1(address.toUtf8().toPercentEncoding()) + goomapato);
}

void App::closeSession(int waitMs) {
    // Only a login opens a session, and only a login hands out the page key.
    if (pageKey.isEmpty())
        return;
    // Cleared before anything is sent, so another call, even one made while the loop below is
    // running, returns at once and the goodbye goes out only once.
    pageKey.clear();
    Channel bye(this, LoadFailure::EndText);
    bye.begin(QStringLiteral("syuuryou"));
    if (!bye.postAndForget(scriptOf(bye.command)))
        return;
    // The channel is a local object, so the function has to stay here while the message is on its
    // way. The loop ends at the first status change or after waitMs, whichever comes first, so a
    // silent server cannot hold up the exit.
    QEventLoop loop;
    QObject::connect(&bye, &Channel::statusChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
}

void App::applicationExit() {
    m_exited = true;
    // The ticker stops before the signal goes out, so it starts no further step while the
    // receivers shut down.
    m_ticker.stop();
    Q_EMIT exitRequested();
}

} // namespace kaden

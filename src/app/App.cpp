#include "App.h"
#include "Platform.h"

#include "FormBuilders.h"
#include "StartPanels.h"
#include "net/CookieJar.h"
#include "net/Scripts.h"
#include "util/AddressFile.h"
#include "util/Digest.h"
#include "util/Text.h"
#include "net/PageSigner.h"

#include <QDateTime>
#include <QDir>
#include <QUrl>

namespace kaden {

App::App(AppEnvironment env, QObject* parent)
    : Screen(QStringLiteral("app"), nullptr, nullptr, LoadFailure::StartupNotice), m_env(std::move(env)),
      m_gaidmc(QStringLiteral("gaidmc"), NoticeBox::Form::loginTime),
      m_gaidxmc(QStringLiteral("gaidxmc"), NoticeBox::Form::passOver) {
    setParent(parent);
    adoptApp(this);
    if (m_env.homeDir.isEmpty())
        m_env.homeDir = platform::homeFolder();
    if (m_env.transport) {
        m_transport = m_env.transport;
    } else {
        m_ownTransport = std::make_unique<HttpTransport>(cookieFile(), m_env.settings.requestTimeoutMs());
        m_ownTransport->setMaxReplyBytes(m_env.settings.maxReplyBytes());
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
    m_nokosumc = new RememberToggle(this, this);
    m_tokumesmc = new SpecialMessagePanel(this, this);
    m_airvermc = new UpgradePanel(this, this);
    m_mail = new AccessMailPanel(this, this);
    createCatalogChildren(this);
}

App::~App() = default;

QString App::localFolder() const { return m_env.homeDir + QStringLiteral("/kaden"); }
QString App::addressFile() const { return localFolder() + QStringLiteral("/mainurl.dat"); }
QString App::cookieFile() const { return localFolder() + QStringLiteral("/cookies.txt"); }

FormTable App::connectionTable() {
    using namespace form;
    return {
        withPlaceholder(text("mainurlx", "サーバーアドレス", {}, 0, 0xFFFFFF, true), "https://…/"),
        text("mainidx", "ユーザーID", {}, 0, 0xFFFFFF, true),
        button("setuzokubutton", "接続"),
        button("tukaikatabutton", "使い方"),
    };
}

FormTable App::loginTable() {
    using namespace form;
    return {
        text("tomarubx", "ログインID", "0-9a-z", 0, 0xFFFFFF, true),
        password("passbx", "パスワード", "0-9a-z"),
        button("okdabutton", "ログイン"),
    };
}

void App::begin() {
    setActive(true);
    setShown(true);
    enter(State::start);
    if (m_env.runTicker)
        m_ticker.start();
}

void App::step() {
    runTick();
    Q_EMIT stepped();
}

void App::tick() {
    m_gaidmc.tick();
    m_gaidxmc.tick();
    switch (state()) {
    case State::loop:
        if (channel.poll()) {
            // A refused settings read (a mistyped site ID) says why and goes
            // back to the connection screen.
            if (!channel.refusal().isEmpty()) {
                gaid(channel.refusal(), 0xCC0000, noticeY());
                enter(State::setuzoku);
            } else {
                enter(State::setuparse);
            }
        } else if (channel.failed()) {
            setReadFailed(true); // the channel has said so; retry or back
        }
        break;
    case State::loop3:
        if (channel.poll()) {
            m_storedLogin = channel.mapw;
            enter(State::lockcheck);
        } else if (channel.failed()) {
            setReadFailed(true);
        }
        break;
    case State::passloop:
        if (channel.poll()) {
            finishPasswordCheck();
        } else if (channel.failed()) {
            // Not refused, not accepted: back to the form with what was
            // typed, where OK sends the check again.
            setReadFailed(true);
            enter(State::stop);
        }
        break;
    default:
        break;
    }
}

void App::enter(State s) {
    setStateValue(int(s));
    switch (s) {
    case State::start:
        mainurl = mainurlxx = mainidxx = QString();
        idwa = passwa = namedawa = kanriname = idnowa = QString();
        pageKey = QString();
        serverClockOffset = 0;
        tomarub = passb = QString();
        passkesu = nokosu = 0;
        m_member.clear();
        m_memberRecord.clear();
        mapurl = m_env.settings.mapHost() + QStringLiteral("maps?f=q&hl=ja&geocode=&q=");
        goomapato = QStringLiteral("&src=1&selop=&from=map_tp&sw=1");
        enter(State::yomu);
        break;
    case State::yomu:
        readAddressFile();
        enter(State::setuzoku);
        break;
    case State::setuzoku:
        if (fields[QStringLiteral("mainurlx")].size() < 4)
            fields.set(QStringLiteral("mainurlx"), m_env.settings.defaultServer());
        if (fields[QStringLiteral("mainidx")].size() < 2)
            fields.set(QStringLiteral("mainidx"), QStringLiteral("velmaron"));
        fields.setTextColor(QStringLiteral("setuzokubutton"), 0xCCFFFF);
        Q_EMIT changed();
        break;
    case State::urlgo:
        setReadFailed(false);
        channel.setLoadFailure(LoadFailure::StartupNotice);
        channel.begin(QStringLiteral("setuyomu"));
        channel.add(QStringLiteral("pdata"), m_env.settings.accessCode());
        channel.add(QStringLiteral("ango"), m_env.settings.accessCode());
        if (channel.post())
            enter(State::loop);
        else
            enter(State::setuzoku);
        break;
    case State::loop:
    case State::loop3:
    case State::passloop:
        Q_EMIT changed();
        break;
    case State::setuparse:
        parseSettings();
        enter(State::tokumes);
        break;
    case State::tokumes:
        if (!setuyomu(QStringLiteral("tokumes")).isEmpty())
            m_tokumesmc->start();
        else
            enter(State::airver);
        break;
    case State::airver:
        if (upgradeDue())
            m_airvermc->start();
        else
            enter(State::cyomu);
        break;
    case State::cyomu:
        channel.setLoadFailure(LoadFailure::StartupNotice);
        channel.begin(QStringLiteral("cyomu"));
        if (channel.post())
            enter(State::loop3);
        else
            setReadFailed(true); // its notice is shown; retry or back
        break;
    case State::lockcheck:
        if (setuyomu(QStringLiteral("systemlock")) == QLatin1String("1"))
            enter(State::lock);
        else
            enter(State::stop);
        break;
    case State::lock:
        fields.set(QStringLiteral("setumei"),
                   QStringLiteral("ただいま システムが停止してます。管理者に問い合わせてください。"));
        Q_EMIT changed();
        break;
    case State::stop:
        // The form is filled from the stored login on first showing; after a
        // refused login the typed values stay.
        if (m_nokosumc->state() == RememberToggle::State::idle) {
            fields.set(QStringLiteral("tomarubx"), cookeyyomu(QStringLiteral("tomarub")));
            fields.set(QStringLiteral("passbx"), cookeyyomu(QStringLiteral("passb")));
            fields.set(QStringLiteral("hyouziz"), demoHint());
            fields.setTextColor(QStringLiteral("okdabutton"), 0xCCFFFF);
            m_nokosumc->start();
        }
        Q_EMIT changed();
        break;
    case State::ikeike:
        startPasswordCheck();
        break;
    case State::cooke:
        if (passkesu == 1) {
            passb = QString();
            tomarub = QString();
        }
        if (nokosu != 0) {
            channel.setLoadFailure(LoadFailure::StartupNotice);
            channel.begin(QStringLiteral("ckaku"));
            channel.add(QStringLiteral("pass"), passb);
            channel.add(QStringLiteral("tomaru"), tomarub);
            channel.postAndForget(scriptOf(channel.command)); // a failure goes unnoticed
        }
        enter(State::go);
        break;
    case State::go:
        m_nokosumc->setShown(false);
        m_nokosumc->setActive(false);
        m_gaidmc.setForm(NoticeBox::Form::click);
        m_mail->start();
        startChild(QStringLiteral("mainmc"));
        Q_EMIT changed();
        break;
    }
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
    m_memberRecord = reply;
    for (const auto& [name, key] : names)
        m_member.insert(name, mapLookup(reply, key));
}

bool registrationOpen(const std::function<QString(const QString&)>& setuyomu) {
    return setuyomu(QStringLiteral("setuyobie")) == QLatin1String("1") &&
           setuyomu(QStringLiteral("syokiwa")) != QLatin1String("1");
}

bool App::registrationOpen() const {
    return kaden::registrationOpen([this](const QString& k) { return setuyomu(k); });
}

QString App::demoHint() const {
    return setuyomu(QStringLiteral("useridwa")) == QLatin1String("lumo")
               ? QStringLiteral("IDパスワード共に「lumo」でログインできます。")
               : QString();
}

bool App::upgradeDue() const {
    const QString v = setuyomu(QStringLiteral("airversion"));
    if (v.isEmpty())
        return false;
    bool ok = false;
    const double n = v.trimmed().toDouble(&ok);
    return ok && n > airversion;
}

void App::readAddressFile() {
    const auto saved = kaden::readAddressFile(addressFile());
    if (!saved)
        return;
    mainurlxx = saved->address;
    mainidxx = saved->site;
    fields.set(QStringLiteral("mainurlx"), mainurlxx);
    fields.set(QStringLiteral("mainidx"), mainidxx);
}

bool App::kakuurl() {
    if (writeAddressFile(addressFile(), mainurlxx, mainidxx))
        return true;
    localFileNotWritten();
    return false;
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

void App::onConnectPressed(int y) {
    pointerY = y;
    if (state() != State::setuzoku)
        return;
    const QString address = removeAsciiSpaces(fields[QStringLiteral("mainurlx")]);
    const QString site = removeAsciiSpaces(fields[QStringLiteral("mainidx")]);
    fields.set(QStringLiteral("mainurlx"), address);
    fields.set(QStringLiteral("mainidx"), site);
    if (address.startsWith(QLatin1String("http")) && address.size() > 10 && site.size() > 2) {
        mainurl = address + QStringLiteral("kaden/") + site + QStringLiteral("/");
        mainurlxx = address;
        mainidxx = site;
        kakuurl();
        enter(State::urlgo);
    } else {
        gaid(QStringLiteral("正しい接続URLとユーザーIDを代入してください。"), 0xFF3300, y - 100);
    }
}

void App::parseSettings() {
    m_settings = channel.mapw;
    if (m_settings.contains(QStringLiteral("mapd")))
        mapurl = mojiokikae(setuyomu(QStringLiteral("mapd")));
    if (m_settings.contains(QStringLiteral("mape")))
        goomapato = mojiokikae(setuyomu(QStringLiteral("mape")));
    fields.set(QStringLiteral("maintitle"), setuyomu(QStringLiteral("maintitle")));
}

void App::specialMessageDone() {
    if (state() == State::tokumes)
        enter(State::airver);
}

void App::upgradeAccepted() {
    if (state() == State::airver)
        enter(State::cyomu);
}

void App::onLoginRequested() {
    if (state() != State::stop)
        return;
    const QString id = fields[QStringLiteral("tomarubx")];
    const QString pass = fields[QStringLiteral("passbx")];
    if (id.isEmpty() || pass.isEmpty()) {
        fields.set(QStringLiteral("hyouzix"), QStringLiteral("ログインＩＤとパスワードを入力してください。"));
        return;
    }
    passb = pass;
    tomarub = id;
    setReadFailed(false);
    enter(State::ikeike);
}

FormTable App::retryTable() {
    using namespace form;
    // The wait page's two, and the login form's way back after a failed check.
    return {button("saisoubutton", "もう一度試す"), button("setuzokumodorubutton", "接続画面に戻る"),
            button("loginmodorubutton", "接続画面に戻る")};
}

void App::setReadFailed(bool on) {
    if (m_readFailed == on)
        return;
    m_readFailed = on;
    Q_EMIT changed();
}

void App::onRetryPressed() {
    if (!m_readFailed)
        return;
    switch (state()) {
    case State::loop:
    case State::loop3:
        setReadFailed(false);
        if (!channel.resend())
            setReadFailed(true);
        break;
    case State::cyomu:
        setReadFailed(false);
        enter(State::cyomu);
        break;
    case State::stop:
        onLoginRequested();
        break;
    default:
        break;
    }
}

void App::onBackToConnectionPressed() {
    const State s = state();
    if (!m_readFailed || (s != State::loop && s != State::loop3 && s != State::cyomu && s != State::stop))
        return;
    setReadFailed(false);
    enter(State::setuzoku);
}

void App::startPasswordCheck() {
    const QString digest = md5Hash(fields[QStringLiteral("passbx")]);
    fields.set(QStringLiteral("hyouzix"), QString());
    channel.setLoadFailure(LoadFailure::EndText);
    channel.begin(QStringLiteral("subpcheck"));
    channel.add(QStringLiteral("sdata"), digest);
    channel.add(QStringLiteral("ango"), setuyomu(QStringLiteral("ango")));
    channel.add(QStringLiteral("idwa"), fields[QStringLiteral("tomarubx")]);
    channel.post();
    // A check that could not be started has its reply text already in `end`.
    enter(State::passloop);
}

void App::finishPasswordCheck() {
    idwa = fields[QStringLiteral("tomarubx")];
    passwa = fields[QStringLiteral("passbx")];
    namedawa = kanriname = channel.mapyomu(QStringLiteral("namedawa"));
    idnowa = channel.mapyomu(QStringLiteral("idnowa"));
    pageKey = channel.mapyomu(QStringLiteral("syomeikagi"));
    bool clockKnown = false;
    const qint64 serverTime = channel.mapyomu(QStringLiteral("syomeijikoku")).toLongLong(&clockKnown);
    serverClockOffset = clockKnown ? serverTime - QDateTime::currentSecsSinceEpoch() : 0;
    if (channel.mapyomu(QStringLiteral("passok")) == QLatin1String("1")) {
        fields.set(QStringLiteral("hyouzix"), QString());
        enter(State::cooke);
    } else {
        fields.set(QStringLiteral("uyobih"), channel.mapyomu(QStringLiteral("uyobih")));
        fields.set(QStringLiteral("hyouzix"), QStringLiteral("ＩＤまたはパスワードが間違っているようです。\r大文字小文字を識別しますので再度確認してください。"));
        enter(State::stop);
    }
}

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

QString App::serverOr(const QString& configured) const {
    if (!configured.isEmpty()) return configured;
    // The server connected to, else the one typed on the connection page.
    if (!mainurlxx.isEmpty()) return mainurlxx;
    const QString typed = removeAsciiSpaces(fields.value(QStringLiteral("mainurlx")));
    return typed.isEmpty() ? m_env.settings.defaultServer() : typed;
}

void App::openHelp() { openAddress(serverOr(m_env.settings.helpHost()) + QStringLiteral("kaden/subhelpair.html")); }

void App::openMapSearch(const QString& address) {
    openAddress(mapurl + QString::fromLatin1(address.toUtf8().toPercentEncoding()) + goomapato);
}

void App::applicationExit() {
    m_exited = true;
    m_ticker.stop();
    Q_EMIT exitRequested();
}

} // namespace kaden

#include "StartupScreen.h"

#include "App.h"
#include "FormBuilders.h"
#include "StartPanels.h"
#include "net/Scripts.h"
#include "util/AddressFile.h"
#include "util/Digest.h"
#include "util/Text.h"

#include <QDateTime>

namespace kaden {

StartupScreen::StartupScreen(App* app, Screen* parent)
    : StateScreen(QStringLiteral("startup"), app, parent, LoadFailure::StartupNotice) {
    // This screen is their parent, so the finish() of either message panel arrives in
    // childFinished().
    m_nokosumc = new RememberToggle(app, this);
    m_tokumesmc = new SpecialMessagePanel(app, this);
    m_airvermc = new UpgradePanel(app, this);
}

FormTable StartupScreen::connectionTable() {
    using namespace form;
    return {
        // Enter in either connects, and in either login field logs in.
        ownEnter(withPlaceholder(text("mainurlx", "サーバーアドレス", {}, 0, 0xFFFFFF, true), "https://…/")),
        ownEnter(text("mainidx", "ユーザーID", {}, 0, 0xFFFFFF, true)),
        button("setuzokubutton", "接続"),
        button("tukaikatabutton", "使い方"),
    };
}

FormTable StartupScreen::loginTable() {
    using namespace form;
    return {
        ownEnter(text("tomarubx", "ログインID", "0-9a-z", 0, 0xFFFFFF, true)),
        ownEnter(password("passbx", "パスワード", "0-9a-z")),
        button("okdabutton", "ログイン"),
    };
}

QString StartupScreen::unreadableSettingsText() {
    return QStringLiteral("サーバーから設定を読み込めませんでした。");
}

QString StartupScreen::loginUnreadableText() {
    return QStringLiteral("サーバーの応答を読み取れなかったため、ログインを確認できませんでした。\rもう一度ログインしてください。");
}

QString StartupScreen::loginNotCheckedText() {
    return QStringLiteral("サーバーがログインを確認できませんでした。\rしばらくしてから、もう一度ログインしてください。");
}

// The wait page's line for a read that failed after it started.
static QString failedReadText(const Channel& channel) {
    switch (channel.failure()) {
    case PostResult::Failure::httpStatus:
    case PostResult::Failure::tooLarge:
    case PostResult::Failure::empty:
        // The notice's first line: what the head office did.
        return channel.failureText().section(QLatin1Char('\r'), 0, 0);
    case PostResult::Failure::none:
    case PostResult::Failure::noAnswer:
        break;
    }
    // A reason the head office gave, else no answer came.
    const QString& told = channel.failureText();
    return told.isEmpty() || told == Channel::unreachableText() ? StartupScreen::noAnswerText() : told;
}

FormTable StartupScreen::retryTable() {
    using namespace form;
    // The wait page's two, and the login form's way back after a failed check.
    return {button("saisoubutton", "もう一度試す"), button("setuzokumodorubutton", "接続画面に戻る"),
            button("loginmodorubutton", "接続画面に戻る")};
}

void StartupScreen::start() {
    open(false);
    enter(State::start);
}

void StartupScreen::onEnter(State s) {
    App* a = app();
    switch (s) {
    case State::start:
        a->resetSession();
        enter(State::yomu);
        break;
    case State::yomu:
        readAddressFile();
        enter(State::setuzoku);
        break;
    case State::setuzoku:
        if (fields[QStringLiteral("mainurlx")].size() < 4)
            fields.set(QStringLiteral("mainurlx"), a->clientSettings().defaultServer());
        if (fields[QStringLiteral("mainidx")].size() < 2)
            fields.set(QStringLiteral("mainidx"), QStringLiteral("velmaron"));
        fields.setTextColor(QStringLiteral("setuzokubutton"), 0xCCFFFF);
        Q_EMIT changed();
        break;
    case State::urlgo:
        setReadFailed(false);
        channel.setLoadFailure(LoadFailure::StartupNotice);
        request(QStringLiteral("setuyomu"), false)
            .waitIn(State::loop)
            .onReply([this] {
                if (mapLookup(channel.mapw, QStringLiteral("ango")).isEmpty()) {
                    // A 200 without the site's settings (a proxy's page, a mangled
                    // body): without the access code every later request would be
                    // refused, so it counts as a read that failed: retry or back.
                    app()->gaid(unreadableSettingsText(), 0xCC0000, app()->noticeY());
                    m_failureText = unreadableSettingsText();
                    setReadFailed(true);
                } else {
                    enter(State::setuparse);
                }
            })
            // A refused settings read (a mistyped site ID) says why and goes
            // back to the connection screen.
            .onRefused([this](const QString& reason) {
                app()->gaid(reason, 0xCC0000, app()->noticeY());
                enter(State::setuzoku);
            })
            .onFailed([this] {
                m_failureText = failedReadText(channel);
                setReadFailed(true); // the channel has said so; retry or back
            });
        channel.add(QStringLiteral("pdata"), a->clientSettings().accessCode());
        channel.add(QStringLiteral("ango"), a->clientSettings().accessCode());
        if (!send())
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
        if (!a->setuyomu(QStringLiteral("tokumes")).isEmpty())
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
        // Refused (its reason told) or failed: retry or back.
        request(QStringLiteral("cyomu"), false)
            .waitIn(State::loop3)
            .onReply([this] {
                app()->takeStoredLogin(channel.mapw);
                enter(State::lockcheck);
            })
            .onFailed([this] {
                m_failureText = failedReadText(channel);
                setReadFailed(true);
            });
        if (!send()) {
            m_failureText = QStringLiteral("URLをロードできません");
            setReadFailed(true); // its notice is shown; retry or back
        }
        break;
    case State::lockcheck:
        if (a->setuyomu(QStringLiteral("systemlock")) == QLatin1String("1"))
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
            fields.set(QStringLiteral("tomarubx"), a->cookeyyomu(QStringLiteral("tomarub")));
            fields.set(QStringLiteral("passbx"), a->cookeyyomu(QStringLiteral("passb")));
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
        if (a->passkesu == 1) {
            a->passb = QString();
            a->tomarub = QString();
        }
        if (a->nokosu != 0) {
            channel.setLoadFailure(LoadFailure::StartupNotice);
            channel.begin(QStringLiteral("ckaku"));
            channel.add(QStringLiteral("pass"), a->passb);
            channel.add(QStringLiteral("tomaru"), a->tomarub);
            channel.postAndForget(scriptOf(channel.command)); // a failure goes unnoticed
        }
        enter(State::go);
        break;
    case State::go:
        // Done: hidden and still, in `go`, under the menu it makes way for.
        m_nokosumc->close();
        Screen::close();
        Q_EMIT changed();
        Q_EMIT loggedIn();
        break;
    }
}

QString StartupScreen::demoHint() const {
    return app()->setuyomu(QStringLiteral("useridwa")) == QLatin1String("lumo")
               ? QStringLiteral("IDパスワード共に「lumo」でログインできます。")
               : QString();
}

// Versions are compared as decimal numbers. With airversion 12, "12.5" is due and "12" is not;
// "v13" does not parse and counts as no upgrade. "1.10" equals 1.1.
bool StartupScreen::upgradeDue() const {
    const QString v = app()->setuyomu(QStringLiteral("airversion"));
    if (v.isEmpty())
        return false;
    bool ok = false;
    const double n = v.trimmed().toDouble(&ok);
    return ok && n > app()->airversion;
}

void StartupScreen::readAddressFile() {
    // The qualifier is needed: inside the class the plain name finds this member function, which
    // takes no argument. Without a saved address the fields are left alone and `setuzoku` supplies
    // the defaults.
    const auto saved = kaden::readAddressFile(app()->addressFile());
    if (!saved)
        return;
    app()->mainurlxx = saved->address;
    app()->mainidxx = saved->site;
    fields.set(QStringLiteral("mainurlx"), saved->address);
    fields.set(QStringLiteral("mainidx"), saved->site);
}

void StartupScreen::onConnectPressed(int y) {
    App* a = app();
    a->pointerY = y;
    if (state() != State::setuzoku)
        return;
    const QString address = removeAsciiSpaces(fields[QStringLiteral("mainurlx")]);
    const QString site = removeAsciiSpaces(fields[QStringLiteral("mainidx")]);
    fields.set(QStringLiteral("mainurlx"), address);
    fields.set(QStringLiteral("mainidx"), site);
    if (address.startsWith(QLatin1String("http")) && address.size() > 10 && site.size() > 2) {
        a->mainurl = address + QStringLiteral("kaden/") + site + QStringLiteral("/");
        a->mainurlxx = address;
        a->mainidxx = site;
        // The settings read goes out first; the address file is written
        // while its connection is made.
        enter(State::urlgo);
        a->kakuurl();
    } else {
        a->gaid(QStringLiteral("正しい接続URLとユーザーIDを代入してください。"), 0xFF3300, y - 100);
    }
}

void StartupScreen::parseSettings() {
    app()->takeSettings(channel.mapw);
    fields.set(QStringLiteral("maintitle"), app()->setuyomu(QStringLiteral("maintitle")));
}

// The state is checked along with the child, so a finish that arrives after start-up has moved on
// cannot throw it back.
void StartupScreen::childFinished(Screen* child, const Outcome&) {
    if (child == m_tokumesmc && state() == State::tokumes)
        enter(State::airver);
    else if (child == m_airvermc && state() == State::airver)
        enter(State::cyomu);
}

void StartupScreen::onLoginRequested() {
    if (state() != State::stop)
        return;
    const QString id = fields[QStringLiteral("tomarubx")];
    const QString pass = fields[QStringLiteral("passbx")];
    // An empty field is answered on the form itself; no request is made and the state stays
    // `stop`.
    if (id.isEmpty() || pass.isEmpty()) {
        fields.set(QStringLiteral("hyouzix"), QStringLiteral("ログインＩＤとパスワードを入力してください。"));
        return;
    }
    // Kept for `cooke`, which posts them for storing. The check itself reads the form fields.
    app()->passb = pass;
    app()->tomarub = id;
    setReadFailed(false);
    enter(State::ikeike);
}

// Emits `changed` only when the flag really flips, so callers may set it without testing it first.
void StartupScreen::setReadFailed(bool on) {
    if (m_readFailed == on)
        return;
    m_readFailed = on;
    Q_EMIT changed();
}

void StartupScreen::onRetryPressed() {
    if (!m_readFailed)
        return;
    switch (state()) {
    case State::loop:
    case State::loop3:
        setReadFailed(false);
        if (!resend())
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

// In `stop` this works only after a check that failed to get through; a refused login does not set
// the flag, so the form simply stays.
void StartupScreen::onBackToConnectionPressed() {
    const State s = state();
    if (!m_readFailed || (s != State::loop && s != State::loop3 && s != State::cyomu && s != State::stop))
        return;
    setReadFailed(false);
    enter(State::setuzoku);
}

void StartupScreen::startPasswordCheck() {
    const QString digest = md5Hash(fields[QStringLiteral("passbx")]);
    fields.set(QStringLiteral("hyouzix"), QString());
    channel.setLoadFailure(LoadFailure::EndText);
    // A refusal is answered as the check's reply is; a check that failed
    // goes back to the form with what was typed, where OK sends it again.
    request(QStringLiteral("subpcheck"), false)
        .waitIn(State::passloop)
        .onReply([this] { finishPasswordCheck(); })
        .onRefused([this](const QString&) { finishPasswordCheck(); })
        .onFailed([this] {
            setReadFailed(true);
            enter(State::stop);
        });
    channel.add(QStringLiteral("sdata"), digest);
    channel.add(QStringLiteral("ango"), app()->setuyomu(QStringLiteral("ango")));
    channel.add(QStringLiteral("idwa"), fields[QStringLiteral("tomarubx")]);
    send(); // not started, its text stands as the reply
}

void StartupScreen::finishPasswordCheck() {
    App* a = app();
    a->idwa = fields[QStringLiteral("tomarubx")];
    a->passwa = fields[QStringLiteral("passbx")];
    a->namedawa = a->kanriname = channel.mapyomu(QStringLiteral("namedawa"));
    a->idnowa = channel.mapyomu(QStringLiteral("idnowa"));
    a->pageKey = channel.mapyomu(QStringLiteral("syomeikagi"));
    bool clockKnown = false;
    const qint64 serverTime = channel.mapyomu(QStringLiteral("syomeijikoku")).toLongLong(&clockKnown);
    a->serverClockOffset = clockKnown ? serverTime - QDateTime::currentSecsSinceEpoch() : 0;
    const QString refusal = channel.refusal();
    const bool readable = isReplyText(channel.replyText());
    if (refusal.isEmpty() && readable && channel.mapyomu(QStringLiteral("passok")) == QLatin1String("1")) {
        fields.set(QStringLiteral("hyouzix"), QString());
        enter(State::cooke);
        return;
    }
    // Only a head office that answers the check without accepting it says
    // the ID or password is wrong; a refusal (too many tries, the site
    // closed) gives its own reason, and an answer that is no answer is told
    // as such. The typed values stay for the next try.
    if (!refusal.isEmpty()) {
        fields.set(QStringLiteral("hyouzix"), refusal);
    } else if (channel.replyText() == QStringLiteral("URLをロードできません")) {
        fields.set(QStringLiteral("hyouzix"), channel.replyText()); // not sent, so not refused
    } else if (!readable) {
        fields.set(QStringLiteral("hyouzix"), loginUnreadableText());
    } else if (channel.mapyomu(QStringLiteral("kekka")) == QLatin1String("0")) {
        fields.set(QStringLiteral("hyouzix"), loginNotCheckedText());
    } else {
        fields.set(QStringLiteral("uyobih"), channel.mapyomu(QStringLiteral("uyobih")));
        fields.set(QStringLiteral("hyouzix"), QStringLiteral("ＩＤまたはパスワードが間違っているようです。\r大文字小文字を識別しますので再度確認してください。"));
    }
    enter(State::stop);
}

} // namespace kaden

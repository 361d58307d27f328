#include "StartPanels.h"

#include "App.h"
#include "util/Text.h"

namespace kaden {

// ---- remember-password toggle ----

RememberToggle::RememberToggle(App* app, Screen* parent) : Screen(QStringLiteral("nokosumc"), app, parent) {}

QString RememberToggle::explanation() {
    return QStringLiteral("このコンピューターにパスワードを保存することで誰でもアクセス出来てしまいます。セキュリティに問題のあるコンピューターにはパスワードを記憶させないよにしてください。");
}

// A stored login ID selects `kept`. Its nokosu of 0 makes StartupScreen send no login to be
// stored, so what is stored stays untouched.
void RememberToggle::start() {
    setActive(true);
    setShown(true);
    if (!app()->cookeyyomu(QStringLiteral("tomarub")).isEmpty()) {
        app()->nokosu = 0;
        enter(State::kept);
    } else {
        enter(State::an0);
    }
}

// Sets the flag pair that StartupScreen acts on in `cooke`. `an0` gives passkesu 1 and nokosu 1: a
// blank ID and password are posted. `remember` gives 0 and 1: the typed ones are posted.
void RememberToggle::enter(State s) {
    // Has to run before setStateValue(), while state() still tells which state is being left.
    if (state() == State::remember && s != State::remember)
        fields.set(QStringLiteral("setumei"), QString());
    setStateValue(int(s));
    switch (s) {
    case State::an0:
        app()->passkesu = 1;
        app()->nokosu = 1;
        break;
    case State::remember:
        app()->passkesu = 0;
        app()->nokosu = 1;
        fields.set(QStringLiteral("setumei"), explanation());
        break;
    case State::kept:
    case State::idle:
        break;
    }
    Q_EMIT changed();
}

// From `kept` the first press leads to `an0`; after that, presses swap `an0` and `remember`. No
// press leads back to `kept`, which only start() can choose.
void RememberToggle::onPlayPressed() {
    switch (state()) {
    case State::kept:
        enter(State::an0);
        break;
    case State::an0:
        enter(State::remember);
        break;
    case State::remember:
        enter(State::an0);
        break;
    case State::idle:
        break;
    }
}

QString RememberToggle::buttonLabel() const {
    // Boxes the window's font has: ☐ and ☑ are not in it, and a glyph from
    // another font costs the login form a second font file.
    switch (state()) {
    case State::kept:
        return QStringLiteral("パスワード：保存済み");
    case State::remember:
        return QStringLiteral("▣ パスワードを記憶する");
    default:
        return QStringLiteral("□ パスワードを記憶しない");
    }
}

// ---- special message ----

SpecialMessagePanel::SpecialMessagePanel(App* app, Screen* parent) : Screen(QStringLiteral("tokumesmc"), app, parent) {}

// `changed` comes after setShown(true) for a reason: a view that ScreenView builds on the first
// showing connects to `changed` only then, and its message area would stay empty if the signal had
// already gone out.
void SpecialMessagePanel::start() {
    setActive(true);
    setStateValue(int(State::stop));
    setShown(true);
    Q_EMIT changed();
}

QString SpecialMessagePanel::html() const {
    return QStringLiteral("<div style=\"font-size:15pt\"><br><br>") + app()->setuyomu(QStringLiteral("tokumes")) +
           QStringLiteral("<br><br>お手数ですが以下のURLにアクセスしなおしてください。</div><br><br>"
                          "<span style=\"font-size:18pt\">") +
           app()->setuyomu(QStringLiteral("tokuurl")).toHtmlEscaped() + QStringLiteral("</span>");
}

// Points the app at the new address while keeping the site ID: with mainidxx "abc" the address
// gains "kaden/abc/". No slash is put in between, so `tokuurl` has to end with one. mainurl must
// be complete before kakuurl() is called.
void SpecialMessagePanel::onMovePressed() {
    if (State(stateValue()) != State::stop)
        return;
    App* a = app();
    a->mainurlxx = removeAsciiSpaces(a->setuyomu(QStringLiteral("tokuurl")));
    a->mainurl = a->mainurlxx + QStringLiteral("kaden/") + a->mainidxx + QStringLiteral("/");
    a->kakuurl();
    finish(); // start-up goes on to the upgrade check
}

// ---- upgrade ----

UpgradePanel::UpgradePanel(App* app, Screen* parent) : Screen(QStringLiteral("airvermc"), app, parent) {}

void UpgradePanel::start() {
    setActive(true);
    setStateValue(int(State::stop));
    setShown(true);
    Q_EMIT changed();
}

QString UpgradePanel::html() const {
    const QString folder = app()->serverOr(app()->clientSettings().downloadHost()) + QStringLiteral("download/");
    // Escaped once here because the name is used twice below, inside the href attribute and as the
    // link's text.
    const QString file = app()->setuyomu(QStringLiteral("airfilename")).toHtmlEscaped();
    return QStringLiteral("<p style=\"font-size:18pt\">会員用ソフト（Windows版）がバージョンアップしました。"
                          "お手数ですが下記のファイルをダウンロードし、LZH形式の圧縮ファイルを解凍して、"
                          "古いバージョンに上書きする形で新しいバージョンをインストールしてください。</p>") +
           QStringLiteral("<p style=\"font-size:20pt\"><u><a href=\"") + folder + file + QStringLiteral("\">") + file +
           QStringLiteral("</a></u></p>") +
           QStringLiteral("<p style=\"font-size:15pt\">クリックしてダウンロードできないようでしたら<br>"
                          "以下のURLからダウンロードできます。<br><u><a href=\"") +
           folder + QStringLiteral("index.html\" target=\"_blank\">") + folder + QStringLiteral("index.html</a></u></p>") +
           QStringLiteral("<p style=\"font-size:18pt\">インストーラー <u><a style=\"font-size:20pt\" href=\"") + folder +
           QStringLiteral("Tovelinkaiin.exe\" target=\"_blank\">Tovelinkaiin.exe</a></u> "
                          "をクリックして直接ダウンロードし、インストールすることもできます。</p>") +
           QStringLiteral("<p style=\"font-size:18pt\">Windows 8・10の場合：「WindowsによってPCが保護されました」と表示されたら、"
                          "「詳細情報」を押してから「実行」を押してください。<br>"
                          "Windows 7の場合：「発行元を確認できませんでした」と表示されたら「実行」を押してください。<br>"
                          "このプログラムは本サービス専用に作られているため、このような表示が出ることがあります。</p>");
}

// Continuing without the upgrade is allowed: finish() lets start-up go on with the present client,
// while cancel ends the application.
void UpgradePanel::onOkPressed() {
    if (State(stateValue()) != State::stop)
        return;
    finish(); // start-up goes on to the stored login
}

void UpgradePanel::onCancelPressed() {
    if (State(stateValue()) != State::stop)
        return;
    app()->applicationExit();
}

// ---- access notification ----

AccessMailPanel::AccessMailPanel(App* app, Screen* parent)
    : Screen(QStringLiteral("mail"), app, parent, LoadFailure::SecondBoxNotice) {}

// With title T, platform tag W and client version 12 the subject reads T(W12.3).
QString AccessMailPanel::subject() const {
    return app()->setuyomu(QStringLiteral("maintitle")) + QStringLiteral("(") + app()->clientSettings().platformTag() +
           QString::number(App::kClientVersion) + QStringLiteral(".3)");
}

QString AccessMailPanel::message() const {
    return freeText(QStringLiteral("hostname :") + app()->setuyomu(QStringLiteral("host")) + QStringLiteral("\n\n長期保証会員用\n") +
                    app()->mainidxx + QStringLiteral("\n") + app()->idwa);
}

void AccessMailPanel::start() {
    if (State(stateValue()) != State::idle)
        return; // once per run
    setActive(true);
    // Nothing waits on the mail: a failure has its notice in the second
    // box, and so has a refusal.
    request(QString(), false)
        .to(QStringLiteral("../tomail8.cgi"))
        .waitIn(State::loop)
        .onReply([this] { enter(State::owari); })
        .onRefused([this](const QString& reason) {
            app()->gaidx(reason, 0xCC0000, app()->noticeY());
            enter(State::owari);
        })
        .onFailed([this] {
            // The second box says so in the mail's own words: the clerk did
            // nothing to be done again.
            app()->gaidx(failedText(), 0xCC0000, app()->noticeY());
            enter(State::owari);
        });
    // No `onamae` for this mail.
    channel.add(QStringLiteral("mailto"), app()->clientSettings().noticeMailTo());
    channel.add(QStringLiteral("email"), app()->clientSettings().noticeMailFrom());
    channel.add(QStringLiteral("subject"), subject());
    channel.add(QStringLiteral("message"), message());
    channel.add(QStringLiteral("errormail"), QString());
    channel.failQuietly(); // its failure is told in words of its own
    if (!send())
        enter(State::owari);
}

// `owari` is final: start() acts only in `idle` and tick() only in `loop`.
void AccessMailPanel::enter(State s) {
    setStateValue(int(s));
    if (s == State::owari)
        setActive(false);
}

QString AccessMailPanel::failedText() {
    return QStringLiteral("アクセス通知のメールを送れませんでした。\rこのまま業務を続けられます。");
}

} // namespace kaden

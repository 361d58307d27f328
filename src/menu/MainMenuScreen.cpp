/*
 * Runs the menu as a chain of states: the first message panel, the ID and password check and the
 * member read follow one another until `stop` unlocks the buttons. A nonzero `dame` marks the menu
 * as busy and holds back most presses and the year choice. Presses arrive through the signals of
 * `fields` and start child screens; when a child closes, childFinished() decides whether the menu
 * refreshes itself, reopens the contract list, reads the member record again or stays as it is.
 */
#include "MainMenuScreen.h"

#include <QMetaMethod>

#include "MemberRules.h"
#include "MenuPanels.h"
#include "ServerMessagePanel.h"

#include "app/App.h"
#include "app/DatePickers.h"
#include "app/FormBuilders.h"
#include "app/HandOvers.h"

namespace kaden {

namespace {

// These must equal the names in formTable(): enabling, filling and recognising a field all go by
// the string.
const QString kYearSelector = QStringLiteral("nencombob");
const QString kRegisterButton = QStringLiteral("tourokubutton");
const QString kModuleButton = QStringLiteral("haraikakuninbutton");

// Exactly "1" counts as on; an empty setting, "0" or "true" is off.
bool isOn(const QString& flag) { return flag == QLatin1String("1"); }

} // namespace

MainMenuScreen::MainMenuScreen(App* app, Screen* parent) : StateScreen(QStringLiteral("mainmc"), app, parent) {
    m_submesmc = new ServerMessagePanel(ServerMessagePanel::PanelKind::first, app, this);
    m_magomesmc = new ServerMessagePanel(ServerMessagePanel::PanelKind::second, app, this);
    m_misuumc = new UnmatchedCountPanel(app, this);
    connect(m_misuumc, &UnmatchedCountPanel::counted, this,
            [this](const QString& count) { fields.set(QStringLiteral("hmisuu"), count); });
    m_nowlodingmc = new LoadingIndicator(app, this);
    // A finish that arrives in any other state is ignored, so it cannot repeat the ID check and
    // send a second member read.
    connect(m_submesmc, &ServerMessagePanel::finished, this, [this] {
        if (state() == State::mesmachi)
            enter(State::idcheck);
    });
    connect(&fields, &Fields::pressed, this, &MainMenuScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &MainMenuScreen::onChosen);
}

// The labels have no caption here; showHeader(), enterStop(), onChosen() and the count from the
// unmatched panel fill them while the menu runs.
FormTable MainMenuScreen::formTable() {
    using namespace form;
    return {
        button("tourokubutton", "契約登録"),
        button("hyouzibutton", "契約一覧・検索"),
        button("keisanbutton", "保証料計算"),
        button("zandakabutton", "残高照会"),
        button("haraikakuninbutton", "返金申請の確認"),
        button("passhen", "会員情報の変更"),
        list("nencombob", "年度", 8),
        button("idbetukeibutton", "契約の書き出し"),
        button("harimodoshibutton", "返金の書き出し"),
        button("tukaikatabutton", "使い方"),
        button("cancelbuttonx", "終了"),
        button("saiyomibutton", "再読み込み"),
        label("maintitle"),
        label("namedawax"),
        label("mainurlwa"),
        label("nendo"),
        label("hmisuu"),
    };
}

QString MainMenuScreen::registrationClosedText() {
    return QStringLiteral("年度替わりの初期設定が行われていませんので、登録申し込みは本部がサーバーに\r"
                          "アクセスするまで暫くお待ちください。");
}

QString MainMenuScreen::sameIdWarningText() {
    return QStringLiteral("IDとパスワードが同一になっています、パスワードを変更してください。\r"
                          "パスワードは半角英数文字を利用してください。\r★パスワードヒントも利用してください。");
}

void MainMenuScreen::start() {
    Screen::start();
    enter(State::start);
}

void MainMenuScreen::onEnter(State s) {
    switch (s) {
    case State::idle:
        break;
    case State::start: {
        dame = 0;
        App* a = app();
        // Both copies of the login ID are set together here and again after the member data screen
        // closes; the write-outs get one, the balance screen the other.
        iddawa = kaiinidwa = a->idwa;
        namedawa = a->namedawa;
        ango = a->setuyomu(QStringLiteral("ango"));
        startnen = a->setuyomu(QStringLiteral("startnen"));
        year = a->setuyomu(QStringLiteral("year"));
        nendawa = year;
        nendo = year;
        commandb.clear();
        showHeader(); // the header reads right behind the first message too
        // `stop` is entered again after every return from the contract list; this flag lets the
        // second message panel run only on the first entry after a start.
        m_secondMessageDue = true;
        enter(State::mesmachi);
        break;
    }
    case State::mesmachi:
        m_submesmc->start(); // finished() moves on to the ID check
        break;
    case State::idcheck:
        // Only a warning: the member read follows whether or not the two are equal.
        if (app()->idwa == app()->passwa)
            app()->gaidx(sameIdWarningText(), 0xCC0000, app()->noticeY());
        enter(State::myomi);
        break;
    case State::myomi:
        sendMemberRead();
        break;
    case State::loop:
        break;
    case State::stop:
        enterStop();
        break;
    case State::go:
        startChild(kContractList);
        break;
    }
    Q_EMIT changed();
}

void MainMenuScreen::sendMemberRead() {
    // Holds the buttons back until enterStop() sets it to 0. After a failed read it stays 1, which
    // is what keeps the menu busy.
    dame = 1;
    m_readFailed = false;
    // Without the record the children would work with empty member values
    // (the first-contract flag among them): refused or failed, the menu
    // stays busy in its wait, says why and offers to read again.
    const auto readFailed = [this] {
        // The state does not change here, so the flag and an extra changed() are what tell
        // listeners that the wait has become a failure.
        m_readFailed = true;
        Q_EMIT changed();
    };
    request(QStringLiteral("shibukobetu"))
        .waitIn(State::loop)
        .onReply([this, readFailed] {
            if (!member::holdsRecord(channel.mapw)) {
                app()->gaid(member::kUnreadableNotice, member::kNoticeColor, app()->noticeY());
                readFailed();
                return;
            }
            // The session takes the record before `stop` is entered, because enterStop() may at
            // once start a registration that works with the member values.
            app()->takeMemberRecord(channel.mapw);
            enter(State::stop);
        })
        .onFailed(readFailed);
    channel.add(QStringLiteral("sdata"), app()->idnowa);
    // A read that cannot be started has shown its notice.
    if (!send()) {
        // Set ahead of enter(), since memberReadFailed() needs both the flag and the `loop` state
        // by the time changed() goes out.
        m_readFailed = true;
        enter(State::loop);
    }
}

// Does nothing unless a read has failed, so a press during a running read sends no second one.
void MainMenuScreen::onRetryPressed() {
    if (memberReadFailed())
        enter(State::myomi);
}

void MainMenuScreen::enterStop() {
    App* a = app();
    dame = 0;
    // Taken once, so the register button, the notice and the pending registration below all go by
    // the same answer.
    const bool closed = !a->registrationOpen();
    fields.setEnabled(kRegisterButton, !closed);
    if (closed)
        a->gaid(registrationClosedText(), 0x006600, a->noticeY());

    showHeader();
    // A year chosen before is forgotten.
    fields.setItems(kYearSelector, pickers::yearItems(year, startnen));
    // Back to the current year along with the rebuilt list. A write-out or balance screen that
    // closes does not pass through here, so the chosen year survives those.
    nendo = year;
    fields.set(QStringLiteral("nendo"), nendo);

    fields.setEnabled(kModuleButton, isOn(a->setuyomu(QStringLiteral("setuyobiy"))));

    m_misuumc->start();
    if (m_secondMessageDue) {
        m_secondMessageDue = false;
        m_magomesmc->start();
    }

    // Comes last, when the menu is fully refreshed. The flag is cleared even when registration is
    // closed: the request is then dropped, not kept for a later `stop`.
    if (m_registrationPending) {
        m_registrationPending = false;
        if (!closed) {
            m_registrationFromList = true;
            startChild(kRegistration, m_pendingRegistration);
        }
    }
}

// Only stores the entry; enterStop() acts on it the next time `stop` is entered. One entry is
// held, so a second call before then replaces the first.
void MainMenuScreen::openRegistrationWhenIdle(const Values& entry) {
    m_pendingRegistration = entry;
    m_registrationPending = true;
}

void MainMenuScreen::childFinished(Screen* child, const Outcome& outcome) {
    const QString name = child->instanceName();
    if (name == QLatin1String(kContractList)) {
        // A contract row's direct entry opens registration once the menu is idle.
        if (outcome.kind == Outcome::Kind::handOn && outcome.next == QLatin1String(kRegistration))
            openRegistrationWhenIdle(outcome.values);
        // The hand-over must be stored before this line, because entering `stop` is what picks it
        // up.
        enter(State::stop);
    } else if (name == QLatin1String(kCalculator)) {
        if (outcome.kind == Outcome::Kind::handOn && outcome.next == QLatin1String(kRegistration)) {
            // Closing this registration then leaves the user at the menu instead of opening the
            // contract list.
            m_registrationFromList = false;
            startChild(kRegistration, outcome.values);
        }
    } else if (name == QLatin1String(kRegistration)) {
        // A registration opened from the button or the calculator needs no state change when it
        // closes.
        if (m_registrationFromList) {
            m_registrationFromList = false;
            enter(State::go);
        }
    } else if (name == QLatin1String(kMemberData)) {
        // The login ID may have changed with the record; read the record again.
        iddawa = kaiinidwa = app()->idwa;
        // Runs for every outcome, stored or merely closed; the menu is busy again until the record
        // arrives.
        enter(State::myomi);
    }
}

void MainMenuScreen::showHeader() {
    fields.set(QStringLiteral("maintitle"), app()->setuyomu(QStringLiteral("maintitle")));
    fields.set(QStringLiteral("namedawax"), namedawa);
    fields.set(QStringLiteral("mainurlwa"), app()->mainurlxx);
}

void MainMenuScreen::startWriteOut(const char* panel, const QString& command) {
    commandb = command;
    // `nendawa` is fixed at the press, while `nendo` goes on following the year selector.
    nendawa = nendo;
    startChild(panel, {{QStringLiteral("commandb"), commandb},
                       {QStringLiteral("nendawa"), nendawa},
                       {QStringLiteral("idwa"), iddawa},
                       {QStringLiteral("namedawa"), namedawa}});
}

void MainMenuScreen::onPressed(const QString& name, int pointerY) {
    app()->pointerY = pointerY;
    // The calculator and help work even while the menu is busy.
    if (name == QLatin1String("keisanbutton")) {
        startChild(kCalculator);
        return;
    }
    if (name == QLatin1String("tukaikatabutton")) {
        app()->openHelp();
        return;
    }
    // Must stand before the busy check: `dame` is still 1 after a failed read, and the retry would
    // never get through.
    if (name == QLatin1String("saiyomibutton")) {
        onRetryPressed();
        return;
    }
    if (dame != 0 || !fields.enabled(name))
        return;
    if (name == kRegisterButton) {
        m_registrationFromList = false;
        startChild(kRegistration);
    } else if (name == QLatin1String("hyouzibutton")) {
        // `go` is left when the list finishes, so it is not entered if there is no list to start.
        if (child(QString::fromLatin1(kContractList)))
            enter(State::go);
    } else if (name == QLatin1String("idbetukeibutton")) {
        startWriteOut(kContractWriteOut, QStringLiteral("kaiinkeiyakuen"));
    } else if (name == QLatin1String("harimodoshibutton")) {
        startWriteOut(kRefundWriteOut, QStringLiteral("kaiinharaimodo"));
    } else if (name == QLatin1String("zandakabutton")) {
        startChild(kBalance, {{QStringLiteral("kaiinidwa"), kaiinidwa}, {QStringLiteral("namedawa"), namedawa}});
    } else if (name == QLatin1String("passhen")) {
        startChild(kMemberData);
    } else if (name == kModuleButton) {
        // Busy only while a loader takes the module; with none, the menu
        // stays free rather than waiting for ever.
        if (!isSignalConnected(QMetaMethod::fromSignal(&MainMenuScreen::moduleRequested)))
            return;
        // Busy mark and indicator come before the signal: a directly connected loader may finish
        // inside the emit, and setting them afterwards would undo its lodhingstop() and its
        // clearing of `dame`.
        dame = 1;
        m_nowlodingmc->start();
        Q_EMIT moduleRequested(QLatin1String(kConfirmationModule));
    } else if (name == QLatin1String("cancelbuttonx")) {
        app()->applicationExit();
    }
}

void MainMenuScreen::onChosen(const QString& name, int index) {
    // Index 0 and below are no choice. With five items, 1 to 4 are accepted and 5 is stopped by
    // the size check.
    if (name != kYearSelector || dame != 0 || index <= 0)
        return;
    const QStringList items = fields.items(kYearSelector);
    if (index >= items.size())
        return;
    nendo = items.at(index);
    fields.set(QStringLiteral("nendo"), nendo);
}

// Leaves `dame` untouched, so stopping the indicator alone does not free the menu.
void MainMenuScreen::lodhingstop() { m_nowlodingmc->lodhingstop(); }

} // namespace kaden

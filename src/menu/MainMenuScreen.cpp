#include "MainMenuScreen.h"

#include "MenuPanels.h"
#include "ServerMessagePanel.h"

#include "app/App.h"
#include "app/ScreenCatalog.h"
#include "contracts/ContractRules.h"
#include "lists/ListRules.h"

namespace kaden {

namespace {

const QString kYearSelector = QStringLiteral("nencombob");
const QString kRegisterButton = QStringLiteral("tourokubutton");
const QString kModuleButton = QStringLiteral("haraikakuninbutton");

// Member fields the menu keeps for other screens, with their reply keys.
struct MemberField {
    QString MainMenuScreen::*field;
    const char* key;
};
const MemberField kMemberFields[] = {
    {&MainMenuScreen::kaiyubin, "uyubin"}, {&MainMenuScreen::kaidenwa, "udenwa"},
    {&MainMenuScreen::ginwa, "uyobi5"},    {&MainMenuScreen::pcfax, "uyobim"},
    {&MainMenuScreen::faxno, "ufaxno"},    {&MainMenuScreen::email, "uemail"},
    {&MainMenuScreen::hatucheck, "uyobil"}, {&MainMenuScreen::kaiyomi, "uyobi3"},
    {&MainMenuScreen::kaishibu, "uyobi4"}, {&MainMenuScreen::uyobi6, "uyobi6"},
};

bool isOn(const QString& flag) { return flag == QLatin1String("1"); }

} // namespace

MainMenuScreen::MainMenuScreen(App* app, Screen* parent) : Screen(QStringLiteral("mainmc"), app, parent) {
    m_submesmc = new ServerMessagePanel(ServerMessagePanel::PanelKind::first, app, this);
    m_magomesmc = new ServerMessagePanel(ServerMessagePanel::PanelKind::second, app, this);
    m_misuumc = new UnmatchedCountPanel(app, this);
    m_nowlodingmc = new LoadingIndicator(app, this);
    connect(m_submesmc, &ServerMessagePanel::finished, this, [this] {
        if (state() == State::mesmachi)
            enter(State::idcheck);
    });
    connect(&fields, &Fields::pressed, this, &MainMenuScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &MainMenuScreen::onChosen);
    createCatalogChildren(this);
}

FormTable MainMenuScreen::formTable() {
    return {
        {.name = QStringLiteral("tourokubutton"), .kind = FieldKind::button, .label = QStringLiteral("契約登録")},
        {.name = QStringLiteral("hyouzibutton"), .kind = FieldKind::button, .label = QStringLiteral("契約一覧・検索")},
        {.name = QStringLiteral("keisanbutton"), .kind = FieldKind::button, .label = QStringLiteral("保証料計算")},
        {.name = QStringLiteral("zandakabutton"), .kind = FieldKind::button, .label = QStringLiteral("残高照会")},
        {.name = QStringLiteral("haraikakuninbutton"), .kind = FieldKind::button, .label = QStringLiteral("返金申請の確認")},
        {.name = QStringLiteral("passhen"), .kind = FieldKind::button, .label = QStringLiteral("会員情報の変更")},
        {.name = QStringLiteral("nencombob"), .kind = FieldKind::list, .label = QStringLiteral("年度"), .visibleRows = 8},
        {.name = QStringLiteral("idbetukeibutton"), .kind = FieldKind::button, .label = QStringLiteral("契約の書き出し")},
        {.name = QStringLiteral("harimodoshibutton"), .kind = FieldKind::button, .label = QStringLiteral("返金の書き出し")},
        {.name = QStringLiteral("tukaikatabutton"), .kind = FieldKind::button, .label = QStringLiteral("使い方")},
        {.name = QStringLiteral("cancelbuttonx"), .kind = FieldKind::button, .label = QStringLiteral("終了")},
        {.name = QStringLiteral("saiyomibutton"), .kind = FieldKind::button, .label = QStringLiteral("再読み込み")},
        {.name = QStringLiteral("maintitle"), .kind = FieldKind::label},
        {.name = QStringLiteral("namedawax"), .kind = FieldKind::label},
        {.name = QStringLiteral("mainurlwa"), .kind = FieldKind::label},
        {.name = QStringLiteral("nendo"), .kind = FieldKind::label},
        {.name = QStringLiteral("hmisuu"), .kind = FieldKind::label},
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

bool MainMenuScreen::registrationClosed() const {
    return !isOn(app()->setuyomu(QStringLiteral("setuyobie"))) || isOn(app()->setuyomu(QStringLiteral("syokiwa")));
}

void MainMenuScreen::start() {
    Screen::start();
    enter(State::start);
}

void MainMenuScreen::enter(State s) {
    setStateValue(int(s));
    switch (s) {
    case State::idle:
        break;
    case State::start: {
        dame = 0;
        App* a = app();
        iddawa = kaiinidwa = a->idwa;
        namedawa = a->namedawa;
        ango = a->setuyomu(QStringLiteral("ango"));
        startnen = a->setuyomu(QStringLiteral("startnen"));
        year = a->setuyomu(QStringLiteral("year"));
        nendawa = year;
        nendo = year;
        commandb.clear();
        showHeader(); // the header reads right behind the first message too
        m_secondMessageDue = true;
        enter(State::mesmachi);
        break;
    }
    case State::mesmachi:
        m_submesmc->start(); // finished() moves on to the ID check
        break;
    case State::idcheck:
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
    dame = 1;
    m_readFailed = false;
    channel.begin(QStringLiteral("shibukobetu"));
    channel.add(QStringLiteral("ango"), ango);
    channel.add(QStringLiteral("sdata"), app()->idnowa);
    // A read that cannot be started has shown its notice; the menu stays
    // busy in its wait, with the offer to read again.
    if (!channel.postData(QStringLiteral("kadenkanri8.cgi")))
        m_readFailed = true;
    enter(State::loop);
}

void MainMenuScreen::tick() {
    if (state() != State::loop || m_readFailed)
        return;
    if (channel.poll()) {
        const QString refusal = channel.refusal();
        if (!refusal.isEmpty()) {
            // Without the record the children would work with empty member
            // values (the first-contract flag among them): stay and say why.
            app()->gaid(refusal, 0xCC0000, app()->noticeY());
            m_readFailed = true;
            Q_EMIT changed();
            return;
        }
        takeMemberFields();
        enter(State::stop);
    } else if (channel.failed()) {
        m_readFailed = true;
        Q_EMIT changed();
    }
}

void MainMenuScreen::takeMemberFields() {
    m_member = channel.mapw;
    for (const MemberField& f : kMemberFields)
        this->*f.field = mapyomu(QLatin1String(f.key));
}

void MainMenuScreen::onRetryPressed() {
    if (memberReadFailed())
        enter(State::myomi);
}

void MainMenuScreen::enterStop() {
    App* a = app();
    dame = 0;
    const bool closed = registrationClosed();
    fields.setEnabled(kRegisterButton, !closed);
    if (closed)
        a->gaid(registrationClosedText(), 0x006600, a->noticeY());

    showHeader();
    // A year chosen before is forgotten.
    fields.setItems(kYearSelector, lists::withCaption(QStringLiteral("年"), contract::yearsDown(year, startnen)));
    nendo = year;
    fields.set(QStringLiteral("nendo"), nendo);

    fields.setEnabled(kModuleButton, isOn(a->setuyomu(QStringLiteral("setuyobiy"))));

    m_misuumc->start();
    if (m_secondMessageDue) {
        m_secondMessageDue = false;
        m_magomesmc->start();
    }

    if (a->dairectnyuryoku == 1 && !closed)
        startChild(kRegistration);
}

void MainMenuScreen::showHeader() {
    fields.set(QStringLiteral("maintitle"), app()->setuyomu(QStringLiteral("maintitle")));
    fields.set(QStringLiteral("namedawax"), namedawa);
    fields.set(QStringLiteral("mainurlwa"), app()->mainurlxx);
}

void MainMenuScreen::startChild(const char* instanceName) {
    if (Screen* c = child(QLatin1String(instanceName)))
        c->start();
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
    if (name == QLatin1String("saiyomibutton")) {
        onRetryPressed();
        return;
    }
    if (dame != 0 || !fields.enabled(name))
        return;
    if (name == kRegisterButton) {
        startChild(kRegistration);
    } else if (name == QLatin1String("hyouzibutton")) {
        if (child(QLatin1String(kContractList)))
            enter(State::go);
    } else if (name == QLatin1String("idbetukeibutton")) {
        commandb = QStringLiteral("kaiinkeiyakuen");
        nendawa = nendo;
        startChild(kContractWriteOut);
    } else if (name == QLatin1String("harimodoshibutton")) {
        commandb = QStringLiteral("kaiinharaimodo");
        nendawa = nendo;
        startChild(kRefundWriteOut);
    } else if (name == QLatin1String("zandakabutton")) {
        startChild(kBalance);
    } else if (name == QLatin1String("passhen")) {
        startChild(kMemberData);
    } else if (name == kModuleButton) {
        dame = 1;
        m_nowlodingmc->start();
        Q_EMIT moduleRequested(QLatin1String(kConfirmationModule));
    } else if (name == QLatin1String("cancelbuttonx")) {
        app()->applicationExit();
    }
}

void MainMenuScreen::onChosen(const QString& name, int index) {
    if (name != kYearSelector || dame != 0 || index <= 0)
        return;
    const QStringList items = fields.items(kYearSelector);
    if (index >= items.size())
        return;
    nendo = items.at(index);
    fields.set(QStringLiteral("nendo"), nendo);
}

void MainMenuScreen::lodhingstop() { m_nowlodingmc->lodhingstop(); }

} // namespace kaden

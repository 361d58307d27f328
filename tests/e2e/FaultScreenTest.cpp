// Every screen's reads and stores under every fault of a misbehaving head
// office, as one table of (screen x fault): each row reaches the screen with
// nothing faulted, lets the user's press meet the fault, and then asks that
// the screen rests with a way forward (no wait left, no busy flag held, a
// control to go on with, the entries kept) and that the way forward works
// once the head office answers again. Each test function is one group of
// screens; ctest runs the groups side by side.
//
// Besides: the fault server itself refuses connections, stalls, answers
// 500, cuts the body short, sends garbage, an empty body or an endless one
// (one row each); a request's time-out and its reply bound are in ChannelTest.
#include "FaultSuite.h"
#include "app/QuestionPanel.h"

#include "balance/BalanceScreen.h"
#include "lists/CustomerSearchScreen.h"
#include "menu/MemberDataScreen.h"
#include "menu/MemberRules.h"
#include "menu/MenuPanels.h"
#include "refunds/RefundDetailScreen.h"
#include "refunds/RefundHistoryScreen.h"
#include "refunds/RefundHistoryView.h"
#include "refunds/RefundRegistrationScreen.h"
#include "shell/ModuleLoader.h"

#include <QLineEdit>

using namespace kaden;
using namespace kaden::test;
using namespace kaden::test::faults;

namespace {

using ListState = ContractListScreen::State;

const QString kHistory = QStringLiteral("haraikakuninmc");
const QString kClaim = QStringLiteral("modoshimc");
const QString kDetail = QStringLiteral("hahyouzimc");
const QString kMemberData = QStringLiteral("kobetumc");
const QString kBalance = QStringLiteral("seikyumc");
const QString kSearch = QStringLiteral("kensakumc");

// ---- the menu ----

bool menuIdle(FaultSite& s) {
    MainMenuScreen* m = s.menu();
    return m->state() == MainMenuScreen::State::stop && m->dame == 0;
}

// The menu goes on: read again if its member read failed meanwhile, then a
// function screen opens from it and closes back to it.
bool menuWorks(FaultSite& s) {
    MainMenuScreen* m = s.menu();
    if (m->memberReadFailed()) {
        m->fields.userPress(QStringLiteral("saiyomibutton"), 300);
        if (!s.client->stepUntil([&] { return menuIdle(s); })) return false;
        s.closeNotices();
    }
    m->fields.userPress(QStringLiteral("zandakabutton"), 300);
    auto* b = s.screen<BalanceScreen>(kBalance);
    if (!b || !s.client->stepUntil([&] { return b->state() == BalanceScreen::State::stop && !b->channel.waiting(); }))
        return false;
    return s.press(kBalance, QStringLiteral("owaributton")) &&
           s.client->stepUntil([&] { return b->idle() && menuIdle(s); });
}

// A head-office message in a slot, current at the pinned server time.
void postCurrent(FaultSite& s, int slot) {
    s.server.setSetting(QStringLiteral("zikoku"), QString::number(kZikoku));
    postMessage(s.server, slot, QStringLiteral("<b>お知らせ</b>"), kZikoku + 3600);
}

bool loginOnly(FaultSite& s) {
    return s.client->login(QLatin1String(ListFixture::member), QLatin1String(ListFixture::password));
}

ScreenCase messagePanel(int slot) {
    ScreenCase c;
    c.command = slot == 1 ? QStringLiteral("submesyomu") : QStringLiteral("magomesyomu");
    // Both are sent right after the login; a port that refuses connections
    // refuses the login first (LoginTest).
    c.skip = {Fault::refused};
    c.reach = [slot](FaultSite& s) {
        postCurrent(s, slot);
        return true;
    };
    c.act = loginOnly;
    c.rests = [slot](FaultSite& s) {
        ServerMessagePanel* p = slot == 1 ? s.menu()->submesmc() : s.menu()->magomesmc();
        ServerMessagePanel* other = slot == 1 ? s.menu()->magomesmc() : s.menu()->submesmc();
        // No message to acknowledge, no notice button offering one; the
        // other panel has had its turn too (the second one follows the menu's rest).
        return menuIdle(s) && p->state() == ServerMessagePanel::State::ok && !p->isShown() && !p->isActive() &&
               !p->noticeOffered() && !other->isActive();
    };
    c.forward = menuWorks;
    return c;
}

// ---- the member screens ----

bool openMemberData(FaultSite& s) {
    s.menu()->fields.userPress(QStringLiteral("passhen"), 300);
    auto* m = s.screen<MemberDataScreen>(kMemberData);
    return m && s.client->stepUntil([&] { return m->state() == MemberDataScreen::State::stop; });
}

QHash<QString, QString> memberEntries(FaultSite& s) {
    QHash<QString, QString> out;
    for (const char* name : {"useridx", "usnamex", "udenwax", "ufaxnox", "ginmei", "utantox"})
        out.insert(QLatin1String(name), s.shown(kMemberData, QLatin1String(name)));
    return out;
}

ScreenCase unmatchedCount() {
    ScreenCase c;
    c.command = QStringLiteral("subkakunintotal");
    // Sent each time the menu comes back to rest: here, as the list closes.
    c.reach = [](FaultSite& s) { return s.login() && s.openList(); };
    c.act = [](FaultSite& s) { return s.press(QStringLiteral("ichiranmc"), QStringLiteral("owaributton")); };
    c.rests = [](FaultSite& s) {
        return menuIdle(s) && s.menu()->misuumc()->state() == UnmatchedCountPanel::State::done;
    };
    c.forward = [](FaultSite& s) {
        const int before = s.faults.count(QStringLiteral("subkakunintotal"));
        s.menu()->fields.set(QStringLiteral("hmisuu"), QStringLiteral("?"));
        if (!s.openList() || !s.press(QStringLiteral("ichiranmc"), QStringLiteral("owaributton"))) return false;
        return s.client->stepUntil([&] {
            return menuIdle(s) && s.faults.count(QStringLiteral("subkakunintotal")) == before + 1 &&
                   s.menu()->misuumc()->state() == UnmatchedCountPanel::State::done &&
                   s.menu()->fields.value(QStringLiteral("hmisuu")) == QLatin1String("0");
        });
    };
    return c;
}

ScreenCase memberRead() {
    ScreenCase c;
    c.command = QStringLiteral("shibukobetu");
    c.reach = [](FaultSite& s) { return s.login(); };
    c.act = [](FaultSite& s) {
        s.menu()->fields.userPress(QStringLiteral("passhen"), 300);
        return true;
    };
    // No form without the record (an update from an empty one would
    // overwrite it); the menu reads the record again, or offers to.
    c.rests = [](FaultSite& s) {
        return s.screen(kMemberData)->stateValue() == 0 && (menuIdle(s) || s.menu()->memberReadFailed());
    };
    c.forward = [](FaultSite& s) {
        return menuWorks(s) && openMemberData(s) &&
               s.shown(kMemberData, QStringLiteral("useridx")) == QLatin1String(ListFixture::member);
    };
    return c;
}

ScreenCase memberUpdate() {
    ScreenCase c;
    c.command = QStringLiteral("shibhenkou");
    c.store = true;
    c.reach = [](FaultSite& s) {
        return s.login() && openMemberData(s) &&
               s.typeOver(kMemberData, QStringLiteral("udenwax"), QStringLiteral("0355550101")) &&
               s.typeOver(kMemberData, QStringLiteral("ufaxnox"), QStringLiteral("0355550102")) &&
               s.typeOver(kMemberData, QStringLiteral("ginmei"), QStringLiteral("ひかり銀行本店営業部")) &&
               s.typeOver(kMemberData, QStringLiteral("utantox"), QStringLiteral("障害 太郎"));
    };
    c.typed = memberEntries;
    c.act = [](FaultSite& s) { return s.press(kMemberData, QStringLiteral("tourokubutton")); };
    c.rests = [](FaultSite& s) {
        auto* m = s.screen<MemberDataScreen>(kMemberData);
        return m->state() == MemberDataScreen::State::stop && m->dame == 0 &&
               s.told() == s.notStored(MemberDataScreen::notStoredText(), MemberDataScreen::outcomeUnknownText());
    };
    c.forward = [](FaultSite& s) {
        auto* m = s.screen<MemberDataScreen>(kMemberData);
        return s.press(kMemberData, QStringLiteral("tourokubutton")) &&
               s.client->stepUntil([&] { return m->idle() && menuIdle(s); }) &&
               s.rows(QStringLiteral("SELECT utanto FROM members WHERE userid = 'tenpo'")).value(0).value("utanto") ==
                   QStringLiteral("障害 太郎");
    };
    return c;
}

ScreenCase balanceRead() {
    ScreenCase c;
    c.command = QStringLiteral("kobetuzan");
    c.reach = [](FaultSite& s) { return s.login(); };
    c.act = [](FaultSite& s) {
        s.menu()->fields.userPress(QStringLiteral("zandakabutton"), 300);
        return true;
    };
    // The heading without rows, and the year selector and end button free.
    c.rests = [](FaultSite& s) {
        auto* b = s.screen<BalanceScreen>(kBalance);
        return b->state() == BalanceScreen::State::stop && b->dame == 0 && !b->panelShown();
    };
    c.forward = [](FaultSite& s) {
        auto* b = s.screen<BalanceScreen>(kBalance);
        const int before = s.faults.count(QStringLiteral("kobetuzan"));
        b->fields.userChoose(QStringLiteral("nencombob"), 1);
        return s.client->stepUntil([&] {
                   return b->state() == BalanceScreen::State::stop && !b->channel.waiting() &&
                          s.faults.count(QStringLiteral("kobetuzan")) == before + 1;
               }) &&
               s.press(kBalance, QStringLiteral("owaributton")) &&
               s.client->stepUntil([&] { return b->idle() && menuIdle(s); });
    };
    return c;
}

// ---- the refund screens, from the contract list's row ----

bool atContractRow(FaultSite& s) { return s.login() && s.openList() && s.searchContract(); }
bool listFree(FaultSite& s) { return s.list()->state() == ListState::list && s.list()->dame == 0; }

RefundHistoryScreen* history(FaultSite& s) { return s.screen<RefundHistoryScreen>(kHistory); }
bool historyFree(FaultSite& s) {
    return history(s)->state() == RefundHistoryScreen::State::list && history(s)->dame == 0;
}
bool openHistory(FaultSite& s) {
    return s.click(s.row(1)->button(QStringLiteral("harakakubutton"))) &&
           s.client->stepUntil([&] { return historyFree(s) && !history(s)->channel.waiting(); });
}
ListRowView* historyRow(FaultSite& s, int n) {
    return s.client->window()->findChild<RefundHistoryView*>(kHistory)->rows()->row(n);
}
// One claim in the contract's history, approved in an earlier year.
void storeRefund(FaultSite& s) {
    const QMap<QString, QString> v = {{"hayobi3", "15000"}, {"hayobi4", "1"},          {"hayobig", "扉の交換"},
                                      {"hayobim", "2024"},  {"hayobin", "4"},          {"hayobio", "3"},
                                      {"hakinga", "100000"}, {"hatname", "払戻 一郎"}};
    s.server.office().addRefund(QStringLiteral("velmaron"), s.contractId, v);
}

ScreenCase refundHistoryRead() {
    ScreenCase c;
    c.command = QStringLiteral("haraiyomu");
    c.reach = [](FaultSite& s) {
        storeRefund(s);
        return atContractRow(s);
    };
    c.act = [](FaultSite& s) { return s.click(s.row(1)->button(QStringLiteral("harakakubutton"))); };
    // An empty history, closable; the contract list waits under it.
    c.rests = [](FaultSite& s) {
        auto* close = s.control<QPushButton>(kHistory, QStringLiteral("owaributton"));
        return historyFree(s) && close && close->isVisible() && close->isEnabled();
    };
    c.forward = [](FaultSite& s) {
        return s.press(kHistory, QStringLiteral("owaributton")) &&
               s.client->stepUntil([&] { return history(s)->state() == RefundHistoryScreen::State::closed && listFree(s); }) &&
               openHistory(s) && history(s)->list.total == 1;
    };
    return c;
}

ScreenCase refundHistoryReread() {
    ScreenCase c;
    c.command = QStringLiteral("haraiyomu");
    // The detail closes and the history reads its claims again.
    c.reach = [](FaultSite& s) {
        storeRefund(s);
        return atContractRow(s) && openHistory(s) && s.click(historyRow(s, 1)->button(QStringLiteral("modoshibutton"))) &&
               s.client->stepUntil([&] {
                   return s.screen<RefundDetailScreen>(kDetail)->state() == RefundDetailScreen::State::form;
               });
    };
    c.act = [](FaultSite& s) { return s.press(kDetail, QStringLiteral("cancelbutton")); };
    c.rests = [](FaultSite& s) { return s.screen(kDetail)->stateValue() == 0 && historyFree(s); };
    c.forward = [](FaultSite& s) {
        return s.press(kHistory, QStringLiteral("owaributton")) &&
               s.client->stepUntil([&] { return history(s)->state() == RefundHistoryScreen::State::closed && listFree(s); });
    };
    return c;
}

RefundRegistrationScreen* claim(FaultSite& s) { return s.screen<RefundRegistrationScreen>(kClaim); }
bool claimOpen(FaultSite& s) { return claim(s)->state() == RefundRegistrationScreen::State::stopmae; }
bool openClaim(FaultSite& s) {
    return s.click(s.row(1)->button(QStringLiteral("modoshibutton"))) &&
           s.client->stepUntil([&] { return claimOpen(s) || (claim(s)->idle() && listFree(s)); }) && claimOpen(s);
}

// The two reads before the claim form: without them no form, and the row's
// button opens it again. (Parts that arrive as garbage leave an empty parts
// list on a form that opens all the same.)
ScreenCase refundClaimRead(const QString& command) {
    ScreenCase c;
    c.command = command;
    c.reach = atContractRow;
    c.act = [](FaultSite& s) { return s.click(s.row(1)->button(QStringLiteral("modoshibutton"))); };
    c.rests = [](FaultSite& s) { return (claim(s)->idle() && listFree(s)) || (claimOpen(s) && claim(s)->dame == 0); };
    c.forward = [](FaultSite& s) {
        if (claimOpen(s) && !(s.press(kClaim, QStringLiteral("cancelbutton")) &&
                              s.client->stepUntil([&] { return claim(s)->idle() && listFree(s); })))
            return false;
        return openClaim(s) && !claim(s)->contract(QStringLiteral("tname")).isEmpty();
    };
    return c;
}

QHash<QString, QString> claimEntries(FaultSite& s) {
    QHash<QString, QString> e;
    for (QLineEdit* l : s.screenView(kClaim)->findChildren<QLineEdit*>())
        e.insert(l->objectName(), l->text());
    return e;
}

ScreenCase refundClaimStore() {
    ScreenCase c;
    c.command = QStringLiteral("kaiinharaitouroku");
    c.store = true;
    c.reach = [](FaultSite& s) {
        return atContractRow(s) && openClaim(s) && s.press(kClaim, "makerbutton") &&
               s.choose(kClaim, "syuuricombo", 1) && s.choose(kClaim, "zyumokucombo", 1) &&
               s.typeOver(kClaim, "hayobii", "10000") && s.typeOver(kClaim, "hayobij", "5000") &&
               s.typeOver(kClaim, "hayobi1", "3000") && s.choose(kClaim, "tukicomboax", "6") &&
               s.choose(kClaim, "niticomboax", "1") && s.press(kClaim, "keisanbutton");
    };
    c.typed = claimEntries;
    c.act = [](FaultSite& s) { return s.press(kClaim, QStringLiteral("jikkoubutton")); };
    // The claim's outcome is found out from the pending applications once
    // the head office answers: not filed, so the form is back with the
    // entries. (With every connection refused, the client keeps asking and
    // holds the form meanwhile.)
    c.rests = [](FaultSite& s) {
        if (!s.applications().isEmpty()) return false;
        // Refused by the head office: not filed, the form back with its reason.
        if (s.fault == Fault::headOfficeRefusal)
            return claimOpen(s) && claim(s)->dame == 0 &&
                   s.told() == s.notStored(RefundRegistrationScreen::notStoredText(), QString());
        if (claim(s)->state() == RefundRegistrationScreen::State::kakunin)
            return s.told() == RefundRegistrationScreen::findingOutText();
        return claimOpen(s) && claim(s)->dame == 0 && s.told() == RefundRegistrationScreen::foundNotFiledText();
    };
    c.forward = [](FaultSite& s) {
        if (!s.client->stepUntil([&] { return claim(s)->state() == RefundRegistrationScreen::State::stopmae; }))
            return false;
        return s.press(kClaim, QStringLiteral("jikkoubutton")) &&
               s.client->stepUntil([&] { return claim(s)->idle() && listFree(s); }) && s.applications().size() == 1;
    };
    return c;
}

ScreenCase refundDetailRead() {
    ScreenCase c;
    c.command = QStringLiteral("haraikobetuyomu");
    c.reach = [](FaultSite& s) {
        storeRefund(s);
        return atContractRow(s) && openHistory(s);
    };
    c.act = [](FaultSite& s) { return s.click(historyRow(s, 1)->button(QStringLiteral("modoshibutton"))); };
    c.rests = [](FaultSite& s) { return s.screen(kDetail)->stateValue() == 0 && historyFree(s); };
    c.forward = [](FaultSite& s) {
        auto* d = s.screen<RefundDetailScreen>(kDetail);
        return s.click(historyRow(s, 1)->button(QStringLiteral("modoshibutton"))) &&
               s.client->stepUntil([&] { return d->state() == RefundDetailScreen::State::form; }) &&
               d->fields.value(QStringLiteral("hayobig")) == QStringLiteral("扉の交換");
    };
    return c;
}

// ---- the customer search of the registration form ----

CustomerSearchScreen* search(FaultSite& s) { return s.screen<CustomerSearchScreen>(kSearch); }
bool searchFree(FaultSite& s) { return search(s)->state() == CustomerSearchScreen::State::form && search(s)->dame == 0; }

ScreenCase customerSearchCase() {
    ScreenCase c;
    c.command = QStringLiteral("rirekikensakuyomu");
    c.reach = [](FaultSite& s) {
        s.menu()->fields.userPress(QStringLiteral("tourokubutton"), 300);
        Screen* reg = s.screen(QStringLiteral("tourokumc"));
        if (!s.client->stepUntil([&] { return reg->stateName() == QLatin1String("stopmae"); })) return false;
        reg->fields.userEdit(QStringLiteral("tname"), QStringLiteral("払戻"));
        reg->fields.userPress(QStringLiteral("kensakubutton"), 300);
        // A word of the clerk's own, not the registration form's.
        return s.client->stepUntil([&] { return searchFree(s); }) &&
               s.typeOver(kSearch, QStringLiteral("namaex"), QStringLiteral("払戻 一"));
    };
    const auto open = c.reach;
    c.reach = [open](FaultSite& s) { return s.login() && open(s); };
    // An empty result goes back to a form filled from the registration form;
    // garbage is such a result.
    c.typedKeptOnReply = false;
    c.typed = [](FaultSite& s) { return QHash<QString, QString>{{"namaex", s.shown(kSearch, "namaex")}}; };
    c.act = [](FaultSite& s) { return s.press(kSearch, QStringLiteral("namaebutton")); };
    c.rests = searchFree;
    c.forward = [](FaultSite& s) {
        return s.press(kSearch, QStringLiteral("namaebutton")) &&
               s.client->stepUntil([&] { return search(s)->state() == CustomerSearchScreen::State::list; }) &&
               search(s)->list.total == 1;
    };
    return c;
}

// ---- the menu's own member read, right after the login ----

ScreenCase menuMemberRead() {
    ScreenCase c;
    c.command = QStringLiteral("shibukobetu");
    c.skip = {Fault::refused}; // sent right after the login, which a refusing port refuses first
    c.reach = [](FaultSite&) { return true; };
    c.act = loginOnly;
    // No menu working on empty member values: it stays busy and offers to read again.
    c.rests = [](FaultSite& s) {
        return s.menu()->memberReadFailed() && s.menu()->dame == 1 &&
               s.app().memberRecord(QStringLiteral("userid")).isEmpty();
    };
    c.forward = [](FaultSite& s) {
        return menuWorks(s) && s.app().memberRecord(QStringLiteral("userid")) == QLatin1String(ListFixture::member);
    };
    return c;
}

// ---- the contract list ----

ContractConfirmationScreen* confirmation(FaultSite& s) {
    return s.screen<ContractConfirmationScreen>(QStringLiteral("kakuninmc"));
}
bool listFormFree(FaultSite& s) { return s.list()->state() == ListState::form && s.list()->dame == 0; }
bool pressInList(FaultSite& s, const char* name) { return s.click(QStringLiteral("ichiranmc"), QLatin1String(name)); }

ScreenCase listCounts() {
    ScreenCase c;
    c.command = QStringLiteral("kazuyomu");
    c.reach = [](FaultSite& s) { return s.login(); };
    c.act = [](FaultSite& s) {
        s.menu()->fields.userPress(QStringLiteral("hyouzibutton"), 300);
        return true;
    };
    // The search form comes, its counts shown as not known (not as none).
    c.rests = [](FaultSite& s) {
        return listFormFree(s) &&
               s.list()->fields.value(QStringLiteral("kensu")) == ContractListScreen::unknownCountText() &&
               s.list()->fields.value(QStringLiteral("tankensu")) == ContractListScreen::unknownCountText();
    };
    c.restsOnGarbage = listFormFree;
    c.forward = [](FaultSite& s) {
        return pressInList(s, "owaributton") && s.client->stepUntil([&] { return menuIdle(s); }) && s.openList() &&
               s.list()->fields.value(QStringLiteral("kensu")) == QLatin1String("1");
    };
    return c;
}

ScreenCase yearList() {
    ScreenCase c;
    c.command = QStringLiteral("rirekiyomu");
    c.reach = [](FaultSite& s) { return s.login() && s.openList(); };
    c.act = [](FaultSite& s) { return pressInList(s, "mainrirekibutton"); };
    c.rests = listFormFree;
    c.forward = [](FaultSite& s) { return pressInList(s, "mainrirekibutton") && s.waitFor(ListState::list); };
    return c;
}

ScreenCase nameSearch() {
    ScreenCase c;
    c.command = QStringLiteral("rirekikensakuyomu");
    c.reach = [](FaultSite& s) {
        return s.login() && s.openList() && s.typeOver(QStringLiteral("ichiranmc"), QStringLiteral("namaex"), QStringLiteral("払戻"));
    };
    c.typed = [](FaultSite& s) { return QHash<QString, QString>{{"namaex", s.list()->fields.value("namaex")}}; };
    c.act = [](FaultSite& s) { return pressInList(s, "namaebutton"); };
    c.rests = listFormFree;
    c.forward = [](FaultSite& s) {
        return pressInList(s, "namaebutton") && s.waitFor(ListState::list) && s.list()->list.total == 1;
    };
    return c;
}

ScreenCase oneContract() {
    ScreenCase c;
    c.command = QStringLiteral("keiyakukobetuyomu");
    c.reach = atContractRow;
    c.act = [](FaultSite& s) { return s.click(s.row(1)->button(QStringLiteral("kakuninbutton"))); };
    // No confirmation form from a reply that never came; the list works on
    // (its page read again, or its search form when that read fails too).
    c.rests = [](FaultSite& s) {
        return confirmation(s)->idle() && (listFree(s) || listFormFree(s)) &&
               confirmation(s)->fields.value(QStringLiteral("tname")).isEmpty();
    };
    c.forward = [](FaultSite& s) {
        return (listFree(s) || s.searchContract()) && s.click(s.row(1)->button(QStringLiteral("kakuninbutton"))) &&
               s.client->stepUntil([&] { return confirmation(s)->state() == ContractConfirmationScreen::State::form; }) &&
               confirmation(s)->fields.value(QStringLiteral("tname")) == QStringLiteral("払戻 一郎");
    };
    return c;
}

// ---- the registration screen and the calculator ----

RegistrationScreen* registration(FaultSite& s) { return s.screen<RegistrationScreen>(QStringLiteral("tourokumc")); }
bool registrationOpen(FaultSite& s) { return registration(s)->state() == RegistrationScreen::State::stopmae; }
bool openRegistration(FaultSite& s) {
    s.menu()->fields.userPress(QStringLiteral("tourokubutton"), 300);
    return s.client->stepUntil([&] { return registrationOpen(s); });
}
int contractsOf(FaultSite& s, const char* userid) {
    return s.rows(QStringLiteral("SELECT COUNT(*) AS n FROM contracts c JOIN members m ON m.id = c.member_id"
                                 " WHERE m.userid = '%1'").arg(QLatin1String(userid)))
        .value(0)
        .value(QStringLiteral("n"), QStringLiteral("-1"))
        .toInt();
}
// A demo member in, and the registration form filled as the clerk does.
bool filledRegistration(FaultSite& s, const char* member) {
    if (!s.Session::login(QLatin1String(member), QLatin1String(member)) || !openRegistration(s)) return false;
    RegistrationScreen* reg = registration(s);
    fillRegistration(*reg, s.app());
    // The postal-code lookup fills the address from the typed code; the clerk then completes it.
    if (!s.client->stepUntil([&] { return s.faults.count("zip8.php") >= 1 && !reg->ubinmc()->channel.waiting(); }))
        return false;
    s.client->step(5);
    reg->fields.userEdit(QStringLiteral("sumai"), QStringLiteral("東京都渋谷区渋谷2-2"));
    return true;
}

// mekeryomu: without the product lists there is no form; the screen closes,
// the menu is free, and opening it again reads again.
ScreenCase productListCase(const char* screen) {
    ScreenCase c;
    c.command = QStringLiteral("mekeryomu");
    const QString name = QLatin1String(screen);
    const QString button = name == QLatin1String("tourokumc") ? QStringLiteral("tourokubutton") : QStringLiteral("keisanbutton");
    c.reach = [](FaultSite& s) { return s.login(); };
    c.act = [button](FaultSite& s) {
        s.menu()->fields.userPress(button, 300);
        return true;
    };
    const auto formUp = [name](FaultSite& s) {
        const QString state = s.screen(name)->stateName();
        return state == QLatin1String("stopmae") || state == QLatin1String("form");
    };
    c.rests = [name](FaultSite& s) { return !s.screen(name)->isShown() && menuIdle(s); };
    // Garbage is a reply without products: a form with empty lists, which closes as any other.
    c.restsOnGarbage = [name, formUp](FaultSite& s) { return formUp(s) && s.screen(name)->dame == 0; };
    c.forward = [name, button, formUp](FaultSite& s) {
        const QString close = name == QLatin1String("tourokumc") ? QStringLiteral("cancelbutton") : QStringLiteral("owaributton");
        if (s.screen(name)->isShown() &&
            !(s.click(name, close) && s.client->stepUntil([&] { return !s.screen(name)->isShown() && menuIdle(s); })))
            return false;
        const int before = s.faults.count(QStringLiteral("mekeryomu"));
        s.menu()->fields.userPress(button, 300);
        return s.client->stepUntil([&] { return formUp(s); }) && s.faults.count(QStringLiteral("mekeryomu")) == before + 1 &&
               s.screen(name)->fields.items(QStringLiteral("zyumokucombo")).size() > 1;
    };
    return c;
}

// keiyakutouroku: the outcome is unknown, so the form comes back with every
// entry, the notice says where to check, and nothing is sent again until
// the clerk presses the button; then it is stored once.
ScreenCase registrationStore() {
    ScreenCase c;
    c.command = QStringLiteral("keiyakutouroku");
    c.store = true;
    c.reach = [](FaultSite& s) { return filledRegistration(s, "lumo"); };
    c.typed = [](FaultSite& s) { return entries(registration(s)->fields); };
    c.act = [](FaultSite& s) {
        registration(s)->fields.userPress(QStringLiteral("jikkoubutton"), 400);
        return true;
    };
    // The contract's outcome is found out with the duplicate check once the
    // head office answers: not stored, so the form is back with the entries.
    // (With every connection refused, the duplicate check that goes first
    // cannot be made: the clerk is asked, nothing sent.)
    const auto askedUnchecked = [](FaultSite& s) {
        RegistrationScreen* r = registration(s);
        return r->state() == RegistrationScreen::State::tyoufuku && r->tyoufukumc()->asking() &&
               r->tyoufukumc()->fields.value(QStringLiteral("situmon")) == RegistrationScreen::uncheckedQuestion();
    };
    c.toldOtherwise = askedUnchecked;
    c.rests = [askedUnchecked](FaultSite& s) {
        if (s.fault == Fault::headOfficeRefusal)
            return registrationOpen(s) && registration(s)->dame == 0 &&
                   s.told() == s.notStored(QStringLiteral("契約申込みは登録されませんでした。"), QString());
        return askedUnchecked(s) || (registrationOpen(s) && registration(s)->dame == 0 &&
                                     s.told() == RegistrationScreen::foundNotStoredText());
    };
    c.forward = [](FaultSite& s) {
        const int stored = contractsOf(s, "lumo");
        if (registration(s)->tyoufukumc()->asking()) {
            registration(s)->tyoufukumc()->fields.userPress(QStringLiteral("nobutton"), 400);
            if (!s.client->stepUntil([&] { return registration(s)->state() == RegistrationScreen::State::stopmae; }))
                return false;
        }
        registration(s)->fields.userPress(QStringLiteral("jikkoubutton"), 400);
        return s.client->stepUntil([&] { return registration(s)->state() == RegistrationScreen::State::owarimae; }) &&
               contractsOf(s, "lumo") == stored + 1;
    };
    return c;
}

// hatukeiyaku after a stored first contract: the contract stands, the
// reward is said not done, it is not sent again by itself, and it is asked
// for again with the next contract.
ScreenCase firstContractReward() {
    ScreenCase c;
    c.command = QStringLiteral("hatukeiyaku");
    c.store = true;
    c.skip = {Fault::refused}; // the contract before it would be refused too
    c.reach = [](FaultSite& s) { return filledRegistration(s, "sora"); };
    c.act = [](FaultSite& s) {
        registration(s)->fields.userPress(QStringLiteral("jikkoubutton"), 400);
        return true;
    };
    c.rests = [](FaultSite& s) {
        // The done panel (the form held while it shows; its own buttons act).
        return registration(s)->state() == RegistrationScreen::State::owarimae &&
               s.told() == s.notStored(QStringLiteral("契約申込み登録は無事に終了しました\r報奨金の払戻し処理はできませんでした。"),
                                       QStringLiteral("契約申込み登録は無事に終了しました\r報奨金の払戻し処理はできませんでした。"));
    };
    c.forward = [](FaultSite& s) {
        if (s.faults.count(QStringLiteral("keiyakutouroku")) != 1 || contractsOf(s, "sora") != 1 ||
            s.app().member(QStringLiteral("hatucheck")) == QLatin1String("1"))
            return false;
        registration(s)->fields.userPress(QStringLiteral("syuryoubutton"), 400);
        return s.client->stepUntil([&] { return registration(s)->idle() && menuIdle(s); });
    };
    return c;
}

// The postal-code lookup: the typed address stays, the lookup is not
// repeated by itself, and the button asks again.
ScreenCase postalLookup() {
    ScreenCase c;
    c.command = QStringLiteral("zip8.php");
    c.sentOnce = true;
    c.reach = [](FaultSite& s) {
        if (!s.Session::login(QStringLiteral("lumo"), QStringLiteral("lumo")) || !openRegistration(s)) return false;
        registration(s)->fields.userEdit(QStringLiteral("sumai"), QStringLiteral("渋谷二丁目 手入力"));
        return true;
    };
    c.typed = [](FaultSite& s) { return QHash<QString, QString>{{"sumai", registration(s)->fields.value("sumai")}}; };
    // Typed, then looked up with the button (the watcher would look it up by itself a moment later).
    c.act = [](FaultSite& s) {
        registration(s)->fields.userEdit(QStringLiteral("yubin"), QStringLiteral("150-0002"));
        return s.click(QStringLiteral("tourokumc"), QStringLiteral("yubinkakuninbutton"));
    };
    c.rests = [](FaultSite& s) { return registrationOpen(s) && !registration(s)->ubinmc()->channel.waiting(); };
    c.forward = [](FaultSite& s) {
        return s.click(QStringLiteral("tourokumc"), QStringLiteral("yubinkakuninbutton")) &&
               s.client->stepUntil([&] { return registration(s)->fields.value("sumai") == QStringLiteral("東京都渋谷区渋谷"); });
    };
    return c;
}


// ---- the confirmation module: pending applications and their detail ----

ModuleLoader* loader(FaultSite& s) { return s.client->window()->moduleLoader(); }
RowListScreen* pending(FaultSite& s) {
    Screen* shell = loader(s)->module() ? loader(s)->module()->shell() : nullptr;
    return shell ? qobject_cast<RowListScreen*>(shell->child(QStringLiteral("haraikakuninmc"))) : nullptr;
}
RefundDetailScreen* application(FaultSite& s) {
    return pending(s) ? qobject_cast<RefundDetailScreen*>(pending(s)->child(kDetail)) : nullptr;
}
QWidget* moduleView(FaultSite& s) { return loader(s)->module() ? loader(s)->module()->view() : nullptr; }
// The module shows its notices in a box of its own.
NoticeBox* moduleNotices(FaultSite& s) {
    return loader(s)->module() ? loader(s)->module()->shell()->findChild<NoticeBox*>(QStringLiteral("gaidmc")) : nullptr;
}
bool pendingFree(FaultSite& s) {
    return pending(s) && pending(s)->stateName() == QLatin1String("list") && pending(s)->dame == 0;
}
bool pressModuleButton(FaultSite& s) {
    return s.click(s.client->window()->findChild<QPushButton*>(QStringLiteral("haraikakuninbutton")));
}
bool openModule(FaultSite& s) {
    return pressModuleButton(s) && loader(s)->loaded() &&
           s.client->stepUntil([&] { return pendingFree(s) && !pending(s)->channel.waiting(); });
}
ListRowView* pendingRow(FaultSite& s, int n) {
    return moduleView(s)->findChild<ListRowsView*>(QStringLiteral("haraikakuninmc"))->row(n);
}
// One claim filed from the contract's row, and back at the idle menu.
bool filedAndAtMenu(FaultSite& s) {
    return atContractRow(s) && s.fileClaim() && s.click(s.view()->findChild<QPushButton*>(QStringLiteral("topbutton"))) &&
           s.client->stepUntil([&] { return menuIdle(s); });
}

ScreenCase pendingList() {
    ScreenCase c;
    c.command = QStringLiteral("kaiinharaiyomu");
    c.noticeBox = moduleNotices;
    c.reach = filedAndAtMenu;
    c.act = pressModuleButton;
    // An empty list with its way out.
    c.rests = [](FaultSite& s) {
        auto* top = moduleView(s) ? moduleView(s)->findChild<QPushButton*>(QStringLiteral("topbutton")) : nullptr;
        return pendingFree(s) && top && top->isVisible() && top->isEnabled();
    };
    c.forward = [](FaultSite& s) {
        return s.click(moduleView(s)->findChild<QPushButton*>(QStringLiteral("topbutton"))) &&
               s.client->stepUntil([&] { return !loader(s)->loaded() && menuIdle(s); }) && openModule(s) &&
               pending(s)->list.total == 1;
    };
    return c;
}

ScreenCase applicationRead(const QString& command) {
    ScreenCase c;
    c.command = command;
    c.noticeBox = moduleNotices;
    c.reach = [](FaultSite& s) { return filedAndAtMenu(s) && openModule(s); };
    c.act = [](FaultSite& s) { return s.click(pendingRow(s, 1)->button(QStringLiteral("modoshibutton"))); };
    // No detail without its record; the list works on. (Parts that arrive
    // as garbage leave an empty parts list on a detail that opens all the same.)
    c.rests = [](FaultSite& s) {
        return (application(s)->idle() && pendingFree(s)) ||
               (application(s)->state() == RefundDetailScreen::State::form && application(s)->dame == 0);
    };
    c.forward = [](FaultSite& s) {
        RefundDetailScreen* d = application(s);
        if (d->state() == RefundDetailScreen::State::form &&
            !(s.click(moduleView(s)->findChild<ScreenView*>(kDetail)->findChild<QPushButton*>(QStringLiteral("cancelbutton"))) &&
              s.client->stepUntil([&] { return d->idle() && pendingFree(s) && !pending(s)->channel.waiting(); })))
            return false;
        return s.click(pendingRow(s, 1)->button(QStringLiteral("modoshibutton"))) &&
               s.client->stepUntil([&] { return d->state() == RefundDetailScreen::State::form; }) &&
               d->fields.value(QStringLiteral("tname")) == QStringLiteral("払戻 一郎");
    };
    return c;
}


} // namespace

class FaultScreenTest : public QObject {
    Q_OBJECT
private:
    static QMap<QString, ScreenCase> messageCases() {
        return {{"first message", messagePanel(1)}, {"second message", messagePanel(2)}};
    }
    static QMap<QString, ScreenCase> menuCases() {
        return {{"unmatched count", unmatchedCount()}, {"balance", balanceRead()}};
    }
    static QMap<QString, ScreenCase> memberCases() {
        return {{"menu member read", menuMemberRead()},
                {"member read", memberRead()},
                {"member update", memberUpdate()}};
    }
    static QMap<QString, ScreenCase> refundListCases() {
        return {{"refund history", refundHistoryRead()},
                {"refund history re-read", refundHistoryReread()},
                {"refund detail", refundDetailRead()}};
    }
    static QMap<QString, ScreenCase> refundClaimCases() {
        return {{"claim parts", refundClaimRead(QStringLiteral("buhinyomu"))},
                {"claim contract", refundClaimRead(QStringLiteral("keiyakukobetuyomu"))},
                {"claim store", refundClaimStore()}};
    }
    static QMap<QString, ScreenCase> contractListCases() {
        return {{"list counts", listCounts()}, {"year list", yearList()}};
    }
    static QMap<QString, ScreenCase> contractSearchCases() {
        return {{"name search", nameSearch()}, {"one contract", oneContract()}};
    }
    static QMap<QString, ScreenCase> registrationCases() {
        return {{"registration store", registrationStore()},
                {"first-contract reward", firstContractReward()},
                {"postal lookup", postalLookup()}};
    }
    static QMap<QString, ScreenCase> productCases() {
        return {{"registration products", productListCase("tourokumc")},
                {"calculator products", productListCase("keisanmc")}};
    }
    static QMap<QString, ScreenCase> moduleCases() {
        return {{"pending list", pendingList()},
                {"application record", applicationRead(QStringLiteral("kariharaikobetuyomu"))},
                {"application parts", applicationRead(QStringLiteral("kaiinbuhinyomu"))}};
    }
    static QMap<QString, ScreenCase> searchCases() { return {{"customer search", customerSearchCase()}}; }

    // A head office that answers a store with a reply text in its own words
    // (pairs, no kekka): stored, told as stored, the screen done. Each store
    // with the ScreenCase that reaches it and what "done" looks like.
    struct StoredCase {
        ScreenCase store;
        std::function<bool(FaultSite&)> done;
    };
    static QMap<QString, StoredCase> ownWordsCases() {
        return QMap<QString, StoredCase>{
            {"contract", StoredCase{registrationStore(), [](FaultSite& s) {
                 return ::registration(s)->state() == RegistrationScreen::State::owarimae &&
                        s.told().startsWith(QStringLiteral("契約申込み登録は無事に終了しました")) && contractsOf(s, "lumo") > 0;
             }}},
            {"refund claim", StoredCase{refundClaimStore(), [](FaultSite& s) {
                 return claim(s)->idle() && listFree(s) && s.applications().size() == 1 &&
                        s.told() == RefundRegistrationScreen::filedText();
             }}},
            {"member update", StoredCase{memberUpdate(), [](FaultSite& s) {
                 return s.screen(kMemberData)->stateValue() == 0 && menuIdle(s) && s.told() == member::kUpdatedNotice &&
                        s.rows(QStringLiteral("SELECT utanto FROM members WHERE userid = 'tenpo'"))
                                .value(0)
                                .value("utanto") == QStringLiteral("障害 太郎");
             }}},
        };
    }

    static void run(const QMap<QString, ScreenCase>& cases) {
        QFETCH(QString, screen);
        QFETCH(int, fault);
        runScreenCase(cases.value(screen), Fault(fault));
    }

private Q_SLOTS:
    void messagePanels_data() { addScreenRows(messageCases()); }
    void messagePanels() { run(messageCases()); }
    void menuScreens_data() { addScreenRows(menuCases()); }
    void menuScreens() { run(menuCases()); }
    void refundLists_data() { addScreenRows(refundListCases()); }
    void refundLists() { run(refundListCases()); }
    void refundClaim_data() { addScreenRows(refundClaimCases()); }
    void refundClaim() { run(refundClaimCases()); }
    void memberScreens_data() { addScreenRows(memberCases()); }
    void memberScreens() { run(memberCases()); }
    void productLists_data() { addScreenRows(productCases()); }
    void productLists() { run(productCases()); }
    void contractList_data() { addScreenRows(contractListCases()); }
    void contractList() { run(contractListCases()); }
    void contractSearch_data() { addScreenRows(contractSearchCases()); }
    void contractSearch() { run(contractSearchCases()); }
    void registration_data() { addScreenRows(registrationCases()); }
    void registration() { run(registrationCases()); }
    void confirmationModule_data() { addScreenRows(moduleCases()); }
    void confirmationModule() { run(moduleCases()); }
    void customerSearch_data() { addScreenRows(searchCases()); }
    void customerSearch() { run(searchCases()); }

    void storesInOwnWords_data() {
        QTest::addColumn<QString>("store");
        for (const QString& name : ownWordsCases().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    void storesInOwnWords() {
        QFETCH(QString, store);
        const StoredCase c = ownWordsCases().value(store);
        FaultSite s;
        QVERIFY(c.store.reach(s));
        s.watchNotices(&s.app().gaidmc());
        // The stand-in's answer as another head office words it: its pairs
        // under other names, no kekka.
        s.faults.rewrite(c.store.command, [](const QByteArray& reply) {
            QByteArray words = reply;
            return "uketuke=" + words.replace('&', '|').replace('=', ':') + "&syori=sumi";
        });
        const int before = s.faults.count(c.store.command);
        s.acting();
        QVERIFY(c.store.act(s));
        QVERIFY2(s.client->stepUntil([&] { return !s.app().waitingForServer() && c.done(s); }),
                 qPrintable(QStringLiteral("not told as stored: ") + describe(s)));
        QCOMPARE(s.faults.count(c.store.command), before + 1);
    }
};

QTEST_MAIN(FaultScreenTest)
#include "FaultScreenTest.moc"

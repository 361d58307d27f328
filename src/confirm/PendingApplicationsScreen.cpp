/*
 * Lists a member's pending applications, opens the detail of a chosen one and reads the list again
 * when that detail ends without being cancelled. It supplies the row description, the request and
 * the texts to ListScreen, and passes settings, menu state and unloading to the module's host
 * through the shell. start marks the menu busy and entering owari releases it, so leaving has to
 * go through that state.
 */
#include "PendingApplicationsScreen.h"

#include "ModuleShell.h"
#include "app/ModuleHost.h"

namespace kaden {

PendingApplicationsScreen::PendingApplicationsScreen(ModuleShell* shell)
    // an empty list still shows its (empty) view with the top button (kBack)
    : ListScreen(QStringLiteral("haraikakuninmc"), shell->app(), shell, pendingRow(), 20),
      m_shell(shell) {
    // Requests of this list go through the shell, which supplies the base URL and shows the
    // notices in its own box.
    channel.setHost(shell);
}

// Static because the constructor passes it to the base class before this object's own members
// exist. The button's pairs name the target first and the reply's field second, so hayobil is
// handed over as idnowax.
const RowKind& PendingApplicationsScreen::pendingRow() {
    static const RowKind kind{
        {RowField::ordinal(), RowField::key(QStringLiteral("hayobia")), RowField::key(QStringLiteral("hatname")),
         RowField::amount(QStringLiteral("hayobi3"), QStringLiteral("hayobi3x")),
         RowField::key(QStringLiteral("hahinme")), RowField::key(QStringLiteral("hamaker")),
         RowField::date(QStringLiteral("hsyoukikan"), QStringLiteral("hayobim"), QStringLiteral("hayobin"),
                        QStringLiteral("hayobio"))},
        {RowButton{QStringLiteral("modoshibutton"),
                   0xCC0000,
                   {},
                   {{QStringLiteral("idnowax"), QStringLiteral("hayobil")},
                    {QStringLiteral("kaiinidwa"), QStringLiteral("hasibid")}},
                   QStringLiteral("hahyouzimc")}},
        {}};
    return kind;
}

QString PendingApplicationsScreen::emptyAtFirstText() { return QStringLiteral("払戻申請中のデータは存在しません。"); }
QString PendingApplicationsScreen::emptyAtRereadText() { return QStringLiteral("登録データは存在しません。"); }

void PendingApplicationsScreen::start() {
    Screen::start();
    ModuleHost* host = m_shell->host();
    ango = host->setuyomu(QStringLiteral("ango"));
    // Taken afresh from the host on each start, since onRowButton overwrites it with the value
    // from a row.
    kaiinidwa = host->idwa();
    idnowax.clear();
    list.reset();
    dame = 0;
    host->setMenuBusy(true);
    enter(State::go);
}

void PendingApplicationsScreen::buildRead() {
    request(QStringLiteral("kaiinharaiyomu"));
    channel.add(QStringLiteral("kaiinidwa"), kaiinidwa);
}

QString PendingApplicationsScreen::setting(const QString& key) const { return m_shell->host()->setuyomu(key); }

void PendingApplicationsScreen::listNotice(const QString& text, quint32 rgb) {
    // Empty-list texts are recognised by comparison, so they must come from the same two functions
    // that emptyListText uses. The height is the shell's latest one, 200 until another notice
    // changes it.
    const bool empty = text == emptyAtFirstText() || text == emptyAtRereadText();
    m_shell->gaid(text, empty ? kEmptyRgb : rgb, m_shell->gaidy);
}

QString PendingApplicationsScreen::emptyListText(bool first) const {
    return first ? emptyAtFirstText() : emptyAtRereadText();
}

void PendingApplicationsScreen::enter(State s) {
    if (s == State::owari) {
        setStateValue(int(s));
        clearReply();
        ModuleHost* host = m_shell->host();
        host->setMenuBusy(false);
        // Kept last, with a return straight after it: removing the module deletes the shell and
        // this screen with it, so no member may be used afterwards.
        host->mcunload();
        return;
    }
    enterListState(int(s));
    // The first display, and every one after it: the menu's indicator rests.
    if (s == State::list)
        m_shell->host()->lodhingstop();
}

void PendingApplicationsScreen::onRowButton(int n, const QString& button) {
    if (!rowButtonActs(n, button))
        return;
    const RowButton* b = rowKind().button(button);
    // Only these two targets are stored; another pair in pendingRow needs its own branch here. The
    // members must be filled before startChild passes them on.
    applyHandover(*b, record(n), [this](const QString& target, const QString& value) {
        if (target == QLatin1String("idnowax"))
            idnowax = value;
        else if (target == QLatin1String("kaiinidwa"))
            kaiinidwa = value; // kept for the later reads
    });
    startChild(b->opens, {{QStringLiteral("idnowax"), idnowax}, {QStringLiteral("kaiinidwa"), kaiinidwa}});
    Q_EMIT detailWanted();
}

void PendingApplicationsScreen::childFinished(Screen*, const Outcome& outcome) {
    // Cleared before the cancelled case returns, because onTop refuses to act while dame is set.
    dame = 0;
    // An application the head office did not return changes nothing here.
    if (outcome.kind == Outcome::Kind::cancelled)
        return;
    list.kihon = 0; // the re-read shows the first page
    enter(State::myomi);
}

void PendingApplicationsScreen::onTop() {
    if (dame != 0 || !listViewShown())
        return;
    enter(State::owari);
}

} // namespace kaden

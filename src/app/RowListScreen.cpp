#include "RowListScreen.h"

#include "app/App.h"
#include "util/Numbers.h"

namespace kaden {

RowListScreen::RowListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                             int pageSize, const ListStates& states, LoadFailure onLoadFailure)
    : Screen(instanceName, app, parentScreen, onLoadFailure), list(pageSize), m_rowKind(rows), m_states(states),
      m_bars(pageSize) {
    list.setBusyCheck([this] { return dame != 0; });
    connect(&list, &PagedList::blockReadWanted, this, [this] { enterState(m_states.myomi); });
    connect(&list, &PagedList::redisplayWanted, this, [this] { enterState(m_states.myomiato); });
}

bool RowListScreen::listViewShown() const {
    const int s = stateValue();
    return s == m_states.list || s == m_states.myomi || s == m_states.loop2 || s == m_states.myomiato;
}

void RowListScreen::close() {
    if (stateValue() != m_states.closed) enterState(m_states.closed);
}

bool RowListScreen::enterListState(int s) {
    const ListStates& st = m_states;
    if (s != st.closed && s != st.go && s != st.loop && s != st.list && s != st.myomi && s != st.loop2 &&
        s != st.myomiato)
        return false;
    setStateValue(s);
    if (s == st.closed) {
        clearReply();
        Screen::close();
    } else if (s == st.go || s == st.myomi) {
        if (s == st.go) readStarting();
        dame = 1;
        buildRead();
        send();
        setStateValue(s == st.go ? st.loop : st.loop2);
    } else if (s == st.list) {
        dame = 0;
        showListHeader();
        Q_EMIT pageChanged();
        Q_EMIT changed();
    } else if (s == st.myomiato) {
        dame = 0;
        enterState(st.list);
    }
    return true;
}

void RowListScreen::tick() {
    tickBars();
    const int s = stateValue();
    if (s != m_states.loop && s != m_states.loop2) return;
    const bool first = s == m_states.loop;
    const Channel::Wait w = channel.wait();
    if (w == Channel::Wait::pending) return;
    if (w == Channel::Wait::failed)
        enterState(m_states.back); // no block to show: back to the form, not busy
    else
        enterState(!takeListReply(w, first) ? m_states.back : first ? m_states.list : m_states.myomiato);
}

bool RowListScreen::takeListReply(Channel::Wait outcome, bool first) {
    if (outcome == Channel::Wait::refused) {
        // The head office's reason, not "no data".
        listNotice(channel.refusal(), first ? kEmptyFirstReadRgb : kEmptyRereadRgb);
        return false;
    }
    setReply(channel.mapw);
    const int blockTotal = int(num(mapyomu(QStringLiteral("total"))));
    const int all = int(num(mapyomu(QStringLiteral("maintotal"))));
    if (first)
        list.takeFirstBlock(blockTotal, all);
    else
        list.takeBlock(blockTotal, all);
    if (list.total < 1) {
        if (showsEmptyRead(first)) return true;
        listNotice(emptyListText(first), emptyReadRgb(first));
        return false;
    }
    return true;
}

QString RowListScreen::noDataText() {
    return QStringLiteral("登録データが存在しません。");
}

void RowListScreen::listNotice(const QString& text, quint32 rgb) { app()->gaid(text, rgb, app()->noticeY()); }

QString RowListScreen::setting(const QString& key) const {
    return app()->setuyomu(key);
}

QList<RowState> RowListScreen::page() const {
    return evaluatePage(
        m_rowKind, list.kankaku, list, [this](const QString& k) { return mapyomu(k); },
        [this](const QString& k) { return setting(k); });
}

PagedList::Move RowListScreen::onPaging(PagedList::Button b) {
    if (!listViewShown()) return PagedList::Move::ignored;
    return list.press(b);
}

void RowListScreen::onRowHover(int n, bool over) {
    if (over)
        m_bars.pointerEntered(n);
    else
        m_bars.pointerLeft(n);
    Q_EMIT barsChanged();
}

void RowListScreen::tickBars() {
    if (m_bars.animatingCount() == 0) return;
    m_bars.tick();
    Q_EMIT barsChanged();
}

bool RowListScreen::rowButtonActs(int n, const QString& button) const {
    if (dame != 0 || !listViewShown() || !m_rowKind.button(button)) return false;
    const RowState r = evaluateRow(
        m_rowKind, n, list, [this](const QString& k) { return mapyomu(k); },
        [this](const QString& k) { return setting(k); });
    return !r.empty() && r.isEnabled(button);
}

Record RowListScreen::record(int n) const {
    return recordOfRow(n, list, [this](const QString& k) { return mapyomu(k); });
}

} // namespace kaden

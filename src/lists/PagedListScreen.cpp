#include "PagedListScreen.h"

#include "app/App.h"
#include "util/Numbers.h"

namespace kaden {

PagedListScreen::PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen,
                                 const RowKind& rows, QList<lists::SearchKind> searches, bool sendsMaenen,
                                 const ListStates& states)
    : RowListScreen(instanceName, app, parentScreen, rows, pageSize), m_searches(std::move(searches)),
      m_sendsMaenen(sendsMaenen), m_states(states) {}

bool PagedListScreen::listViewShown() const {
    const int s = stateValue();
    return s == m_states.list || s == m_states.myomi || s == m_states.loop2 || s == m_states.myomiato;
}

void PagedListScreen::close() {
    if (stateValue() != m_states.closed) enterState(m_states.closed);
}

bool PagedListScreen::enterListState(int s) {
    const ListStates& st = m_states;
    if (s != st.closed && s != st.go && s != st.loop && s != st.list && s != st.myomi && s != st.loop2 &&
        s != st.myomiato)
        return false;
    setStateValue(s);
    if (s == st.closed) {
        clearReply();
        Screen::close();
    } else if (s == st.go || s == st.myomi) {
        if (s == st.go) searchStarting();
        dame = 1;
        sendListRead();
        setStateValue(s == st.go ? st.loop : st.loop2);
    } else if (s == st.list) {
        dame = 0;
        fields.set(QStringLiteral("kenskuhyouzi"), lists::listTitle(hyouzibun));
        showListHeader();
        Q_EMIT pageChanged();
        Q_EMIT changed();
    } else if (s == st.myomiato) {
        dame = 0;
        enterState(st.list);
    }
    return true;
}

void PagedListScreen::tick() {
    tickBars();
    const int s = stateValue();
    if (s != m_states.loop && s != m_states.loop2) return;
    const bool first = s == m_states.loop;
    if (channel.poll())
        enterState(!takeListReply(first) ? m_states.back : first ? m_states.list : m_states.myomiato);
    else if (channel.failed())
        enterState(m_states.back); // no block to show: back to the form, not busy
}

void PagedListScreen::openList() {
    Screen::start();
    ango = setting(QStringLiteral("ango"));
    command.clear();
    kensakugowa.clear();
    dorewo.clear();
    hyouzibun.clear();
    list.reset();
    dame = 0;
    setParentBusy(true);
}

bool PagedListScreen::searchPressed(const QString& fieldOrButton) {
    if (stateValue() != m_states.form || !lists::searchKindOfField(m_searches, fieldOrButton)) return false;
    if (prepareSearch(fieldOrButton)) enterState(m_states.go);
    return true;
}

bool PagedListScreen::sendListRead() {
    request(command);
    channel.add(QStringLiteral("idnowa"), kaiinidwa);
    channel.add(QStringLiteral("mainkankaku"), QString::number(list.mainkankaku));
    channel.add(QStringLiteral("mainbase"), QString::number(list.mainbase));
    channel.add(QStringLiteral("kensakugowa"), kensakugowa);
    channel.add(QStringLiteral("dorewo"), dorewo);
    channel.add(QStringLiteral("imanen"), imanen);
    channel.add(QStringLiteral("tannen"), tannen);
    if (m_sendsMaenen) channel.add(QStringLiteral("maenen"), maenen);
    return send();
}

bool PagedListScreen::prepareSearch(const QString& fieldOrButton) {
    const lists::SearchKind* kind = lists::searchKindOfField(m_searches, fieldOrButton);
    if (!kind) return false;
    const QString word = fields.value(kind->field);
    if (lists::tooShort(*kind, word)) {
        app()->gaid(lists::tooShortText(kind->minLength), lists::kTooShortRgb, app()->noticeY());
        return false;
    }
    command = QStringLiteral("rirekikensakuyomu");
    dorewo = kind->dorewo;
    kensakugowa = word;
    hyouzibun = lists::searchTitle(*kind, word);
    list.selectFirstBlock();
    return true;
}

bool PagedListScreen::takeListReply(bool first) {
    setReply(channel.mapw);
    const int blockTotal = int(num(mapyomu(QStringLiteral("total"))));
    const int all = int(num(mapyomu(QStringLiteral("maintotal"))));
    if (first)
        list.takeFirstBlock(blockTotal, all);
    else
        list.takeBlock(blockTotal, all);
    if (list.total < 1) {
        app()->gaid(lists::noDataText(), first ? lists::kEmptyFirstReadRgb : lists::kEmptyRereadRgb,
                    app()->noticeY());
        return false;
    }
    return true;
}

} // namespace kaden

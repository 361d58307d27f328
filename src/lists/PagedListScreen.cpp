#include "PagedListScreen.h"

#include "app/App.h"
#include "util/Numbers.h"

namespace kaden {

PagedListScreen::PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                                 QList<lists::SearchKind> searches, bool sendsMaenen)
    : Screen(instanceName, app, parentScreen), list(16), m_rowKind(rows), m_searches(std::move(searches)),
      m_sendsMaenen(sendsMaenen), m_bars(list.kankaku) {
    list.setBusyCheck([this] { return dame != 0; });
    connect(&list, &PagedList::blockReadWanted, this, [this] { blockReadWanted(); });
    connect(&list, &PagedList::redisplayWanted, this, [this] { redisplayWanted(); });
}

QString PagedListScreen::setting(const QString& key) const { return app()->setuyomu(key); }

QList<RowState> PagedListScreen::page() const {
    return evaluatePage(
        m_rowKind, list.kankaku, list, [this](const QString& k) { return mapyomu(k); },
        [this](const QString& k) { return setting(k); });
}

PagedList::Move PagedListScreen::onPaging(PagedList::Button b) {
    if (!listViewShown())
        return PagedList::Move::ignored;
    return list.press(b);
}

void PagedListScreen::onRowHover(int n, bool over) {
    if (over)
        m_bars.pointerEntered(n);
    else
        m_bars.pointerLeft(n);
    Q_EMIT barsChanged();
}

void PagedListScreen::tickBars() {
    if (m_bars.animatingCount() == 0)
        return;
    m_bars.tick();
    Q_EMIT barsChanged();
}

bool PagedListScreen::rowButtonActs(int n, const QString& button) const {
    if (dame != 0 || !listViewShown() || !m_rowKind.button(button))
        return false;
    const RowState r = evaluateRow(
        m_rowKind, n, list, [this](const QString& k) { return mapyomu(k); },
        [this](const QString& k) { return setting(k); });
    return !r.empty() && r.isEnabled(button);
}

Record PagedListScreen::record(int n) const {
    return recordOfRow(n, list, [this](const QString& k) { return mapyomu(k); });
}

bool PagedListScreen::sendListRead() {
    channel.begin(command);
    channel.add(QStringLiteral("ango"), ango);
    channel.add(QStringLiteral("idnowa"), kaiinidwa);
    channel.add(QStringLiteral("mainkankaku"), QString::number(list.mainkankaku));
    channel.add(QStringLiteral("mainbase"), QString::number(list.mainbase));
    channel.add(QStringLiteral("kensakugowa"), kensakugowa);
    channel.add(QStringLiteral("dorewo"), dorewo);
    channel.add(QStringLiteral("imanen"), imanen);
    channel.add(QStringLiteral("tannen"), tannen);
    if (m_sendsMaenen)
        channel.add(QStringLiteral("maenen"), maenen);
    return channel.postData(QLatin1String(listScript));
}

bool PagedListScreen::prepareSearch(const QString& fieldOrButton) {
    const lists::SearchKind* kind = lists::searchKindOfField(m_searches, fieldOrButton);
    if (!kind)
        return false;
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
    m_reply = channel.mapw;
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

#include "PagedListScreen.h"

#include "app/App.h"
#include "util/Numbers.h"

namespace kaden {

PagedListScreen::PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen,
                                 const RowKind& rows, QList<lists::SearchKind> searches, bool sendsMaenen)
    : RowListScreen(instanceName, app, parentScreen, rows, pageSize), m_searches(std::move(searches)),
      m_sendsMaenen(sendsMaenen) {}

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
    if (m_sendsMaenen) channel.add(QStringLiteral("maenen"), maenen);
    return channel.postData(QLatin1String(listScript));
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

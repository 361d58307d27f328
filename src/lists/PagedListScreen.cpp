/*
 * Turns a typed search into the request for one block of contracts. prepareSearch() fills command,
 * dorewo, kensakugowa and hyouzibun; buildRead() later copies the first three into the request,
 * and showListHeader() shows the title. Reads take the word from these members, not from the form,
 * and openList() empties them, so command must be set before a read is built.
 */
#include "PagedListScreen.h"

#include "app/App.h"

namespace kaden {

PagedListScreen::PagedListScreen(const QString& instanceName, App* app, Screen* parentScreen,
                                 const RowKind& rows, QList<lists::SearchKind> searches, bool sendsMaenen)
    : RowListScreen(instanceName, app, parentScreen, rows, pageSize), m_searches(std::move(searches)),
      m_sendsMaenen(sendsMaenen) {}

void PagedListScreen::showListHeader() {
    fields.set(QStringLiteral("kenskuhyouzi"), lists::listTitle(hyouzibun));
    showSearchHeader();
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
    // A word that is too short still gives true: the press is handled, only no read is sent.
    if (!standsIn(Part::form) || !lists::searchKindOfField(m_searches, fieldOrButton)) return false;
    if (prepareSearch(fieldOrButton)) enterPart(Part::go);
    return true;
}

void PagedListScreen::buildRead() {
    request(command);
    channel.add(QStringLiteral("idnowa"), kaiinidwa);
    channel.add(QStringLiteral("mainkankaku"), QString::number(list.mainkankaku));
    channel.add(QStringLiteral("mainbase"), QString::number(list.mainbase));
    channel.add(QStringLiteral("kensakugowa"), kensakugowa);
    channel.add(QStringLiteral("dorewo"), dorewo);
    channel.add(QStringLiteral("imanen"), imanen);
    channel.add(QStringLiteral("tannen"), tannen);
    // Without the flag the key is left out altogether, not sent empty.
    if (m_sendsMaenen) channel.add(QStringLiteral("maenen"), maenen);
}

bool PagedListScreen::prepareSearch(const QString& fieldOrButton) {
    const lists::SearchKind* kind = lists::searchKindOfField(m_searches, fieldOrButton);
    if (!kind) return false;
    const QString word = fields.value(kind->field);
    // Checked before any member changes, so a refused word leaves the last accepted search whole.
    if (lists::tooShort(*kind, word)) {
        app()->gaid(lists::tooShortText(kind->minLength), lists::kTooShortRgb, app()->noticeY());
        return false;
    }
    command = QStringLiteral("rirekikensakuyomu");
    dorewo = kind->dorewo;
    kensakugowa = word;
    hyouzibun = lists::searchTitle(*kind, word);
    // Paging left from an earlier result must not carry over into the new one.
    list.selectFirstBlock();
    return true;
}

} // namespace kaden

/*
 * Connects the paged list, the reply and the row kind, and answers what the rows show and whether
 * a press counts. Rows are evaluated afresh from the current reply and settings on each request,
 * so there is no stored page to keep in step.
 */
#include "RowListScreen.h"

#include "app/App.h"

namespace kaden {

RowListScreen::RowListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                             int pageSize, LoadFailure onLoadFailure)
    : Screen(instanceName, app, parentScreen, onLoadFailure), list(pageSize), m_rowKind(rows),
      m_bars(pageSize) {
    list.setBusyCheck([this] { return dame != 0; });
    // The lambdas call the virtual methods when the signal arrives, so a derived screen's override
    // is reached although the connection is made in the base constructor.
    connect(&list, &PagedList::blockReadWanted, this, [this] { blockReadWanted(); });
    connect(&list, &PagedList::redisplayWanted, this, [this] { redisplayWanted(); });
}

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
    // Without a moving bar no signal goes out, so an idle list is not redrawn on each tick.
    if (m_bars.animatingCount() == 0) return;
    m_bars.tick();
    Q_EMIT barsChanged();
}

// Judges the press by the same evaluation that page() shows, but at the moment of the press, since
// the busy flag or a setting may have changed after the rows were drawn.
bool RowListScreen::rowButtonActs(int n, const QString& button) const {
    if (dame != 0 || !listViewShown() || !m_rowKind.button(button)) return false;
    const RowState r = evaluateRow(
        m_rowKind, n, list, [this](const QString& k) { return mapyomu(k); },
        [this](const QString& k) { return setting(k); });
    return !r.empty() && r.isEnabled(button);
}

// n is not checked, so it must be a filled row, such as one rowButtonActs() has accepted.
Record RowListScreen::record(int n) const {
    return recordOfRow(n, list, [this](const QString& k) { return mapyomu(k); });
}

} // namespace kaden

#include "RowListScreen.h"

#include "CsvText.h"
#include "app/App.h"
#include "util/LocalFile.h"
#include "util/Numbers.h"

namespace kaden {

RowListScreen::RowListScreen(const QString& instanceName, App* app, Screen* parentScreen, const RowKind& rows,
                             int pageSize, LoadFailure onLoadFailure)
    : Screen(instanceName, app, parentScreen, onLoadFailure), list(pageSize), m_rowKind(rows), m_bars(pageSize) {
    list.setBusyCheck([this] { return dame != 0; });
    connect(&list, &PagedList::blockReadWanted, this, [this] { enterPart(Part::myomi); });
    connect(&list, &PagedList::redisplayWanted, this, [this] { enterPart(Part::myomiato); });
}

bool RowListScreen::listViewShown() const {
    return standsIn(Part::list) || standsIn(Part::myomi) || standsIn(Part::loop2) || standsIn(Part::myomiato);
}

void RowListScreen::close() {
    if (!standsIn(Part::closed)) enterPart(Part::closed);
}

bool RowListScreen::enterListState(int s) {
    const auto is = [this, s](Part p) { return s == stateOf(p); };
    if (m_csv.active && !is(Part::list)) cancelCsvExport();
    if (!is(Part::closed) && !is(Part::go) && !is(Part::loop) && !is(Part::list) && !is(Part::myomi) &&
        !is(Part::loop2) && !is(Part::myomiato))
        return false;
    setStateValue(s);
    if (is(Part::closed)) {
        clearReply();
        Screen::close();
    } else if (is(Part::go) || is(Part::myomi)) {
        const bool first = is(Part::go);
        if (first) readStarting();
        dame = 1;
        buildRead();
        // A refused read tells the head office's reason (not "no data") and
        // goes where a failed one goes, what was typed kept for another press.
        pendingRequest()
            .waitIn(stateOf(first ? Part::loop : Part::loop2))
            .onReply([this, first] {
                m_lastReadFailed = false;
                enterPart(!takeListReply(first) ? Part::back : first ? Part::list : Part::myomiato);
            })
            .onRefused([this, first](const QString& reason) {
                listNotice(reason, first ? kEmptyFirstReadRgb : kEmptyRereadRgb);
                m_lastReadFailed = true; // not read: never shown as empty
                readFailed(first);
            })
            .onFailed([this, first] {
                m_lastReadFailed = true;
                readFailed(first);
            });
        if (!send()) readFailed(first);
    } else if (is(Part::list)) {
        dame = 0;
        showListHeader();
        Q_EMIT pageChanged();
        Q_EMIT changed();
    } else if (is(Part::myomiato)) {
        dame = 0;
        enterPart(Part::list);
    }
    return true;
}

void RowListScreen::tick() { tickBars(); }

void RowListScreen::readFailed(bool first) {
    Q_UNUSED(first);
    enterPart(Part::back); // no block to show
}

bool RowListScreen::takeListReply(bool first) {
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
    // Without this return an idle list would signal a bar change on every tick.
    if (m_bars.animatingCount() == 0) return;
    m_bars.tick();
    Q_EMIT barsChanged();
}

bool RowListScreen::rowButtonActs(int n, const QString& button) const {
    // A button name the row kind does not know is turned down here, before the row is evaluated
    // against the current reply.
    if (dame != 0 || !listViewShown() || !m_rowKind.button(button)) return false;
    const RowState r = evaluateRow(
        m_rowKind, n, list, [this](const QString& k) { return mapyomu(k); },
        [this](const QString& k) { return setting(k); });
    return !r.empty() && r.isEnabled(button);
}

Record RowListScreen::record(int n) const {
    return recordOfRow(n, list, [this](const QString& k) { return mapyomu(k); });
}

// ---- CSV ----

QString RowListScreen::csvSavedText(int records) {
    return QStringLiteral("CSVファイルに保存しました（%1件）").arg(records);
}

QString RowListScreen::csvNotSavedText() {
    return QStringLiteral("CSVファイルを保存できませんでした。");
}

QString RowListScreen::csvCancelledText() {
    return QStringLiteral("CSVファイルの保存を中止しました。");
}

bool RowListScreen::startCsvExport(const QString& path, const QList<CsvColumn>& columns) {
    if (m_csv.active || dame != 0 || !standsIn(Part::list) || path.isEmpty() || columns.isEmpty())
        return false;
    m_csv = {};
    m_csv.active = true;
    m_csv.path = path;
    m_csv.columns = columns;
    QStringList headings;
    for (const CsvColumn& c : columns)
        headings << c.heading;
    m_csv.text = QByteArray(csv::kBom) + csv::line(headings);
    dame = 1; // paging and the row buttons wait
    if (list.maintotal <= 0) {
        // The whole list came in one reply: it is all here.
        m_csv.total = list.total;
        csvTake([this](const QString& k) { return mapyomu(k); }, 0, list.total);
        csvEnd(QString(), 0);
        return true;
    }
    m_csv.total = list.maintotal;
    Q_EMIT csvChanged();
    csvReadNext();
    return m_csv.active;
}

void RowListScreen::csvReadNext() {
    // The list's own read of a block, for the block the export is at; the
    // shown block stays what it was.
    const int shown = list.mainbase;
    list.mainbase = m_csv.base;
    buildRead();
    list.mainbase = shown;
    // The list view stays up while the blocks come in.
    pendingRequest()
        .onReply([this] { csvTakeReply(); })
        .onRefused([this](const QString& reason) {
            csvEnd(csvNotSavedText() + QLatin1Char('\r') + reason, kEmptyRereadRgb);
        })
        .onFailed([this] { csvEnd(csvNotSavedText(), kEmptyRereadRgb); });
    if (!send()) csvEnd(csvNotSavedText(), kEmptyRereadRgb); // the channel has said why too
}

void RowListScreen::csvTakeReply() {
    const ReplyMap reply = channel.mapw;
    const auto read = [&reply](const QString& k) { return mapLookup(reply, k); };
    const int count = int(num(read(QStringLiteral("total"))));
    csvTake(read, m_csv.base, count);
    m_csv.base += list.mainkankaku;
    // A search that shrank meanwhile ends with its last block.
    if (count < 1 || m_csv.done >= m_csv.total || m_csv.base >= m_csv.total) {
        csvEnd(QString(), 0);
        return;
    }
    Q_EMIT csvChanged();
    csvReadNext();
}

void RowListScreen::csvTake(const KeyReader& read, int base, int count) {
    for (int i = 1; i <= count; ++i) {
        // The first number is the place in the reply, the second the place in the whole list: with
        // base 100, the first record is 1 and 101.
        const Record r(read, i, base + i);
        QStringList cells;
        for (const CsvColumn& c : m_csv.columns) {
            // Stays empty when no field has the column's name, so the cells keep in line with the
            // headings.
            QString v;
            for (const RowField& f : m_rowKind.fields)
                if (f.name == c.field) {
                    v = f.csvValue(r);
                    break;
                }
            cells << v;
        }
        m_csv.text += csv::line(cells);
        ++m_csv.done;
    }
}

void RowListScreen::csvEnd(const QString& notice, quint32 rgb) {
    // The run is copied and reset before the notice and the signal, so whoever reacts to them
    // finds no export active and the list free. An empty notice stands for success and leads to
    // the write.
    const CsvRun run = m_csv;
    m_csv = {};
    dame = 0;
    if (notice.isEmpty()) {
        // Written whole or not at all.
        if (writeLocalFile(run.path, run.text))
            listNotice(csvSavedText(run.done), 0x009900);
        else
            listNotice(csvNotSavedText(), kEmptyRereadRgb);
    } else {
        listNotice(notice, rgb);
    }
    Q_EMIT csvChanged();
}

void RowListScreen::cancelCsvExport() {
    if (!m_csv.active) return;
    // A read on its way is left to arrive, taken by no one; the next read
    // of the list replaces it.
    dropRequest();
    csvEnd(csvCancelledText(), 0x006600);
}

} // namespace kaden

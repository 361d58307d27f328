/*
 * Draws a page of list rows under column headings, with paging controls and a CSV export bar.
 * ListRowsView builds its widgets once from the model's row kind and the RowLook, then follows the
 * model's signals: pageChanged refills the rows, barsChanged repaints them and csvChanged updates
 * the export bar. User actions go the other way, as calls to the model for row buttons, hovering,
 * paging and export. Rows and headings share their margins, spacing and stretch factors, and a
 * change to one must be made to the other or the columns drift apart.
 */
#include "ListRowsView.h"

#include "RowListScreen.h"
#include "app/FormView.h"

#include <QDate>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QProgressBar>
#include <QStandardPaths>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaden {

namespace {

constexpr int kRowHeight = 29;

// Builds the sheet for the whole view. The general rules match dynamic properties such as rowField
// and rowButton, which cell() and the constructors set; the colours from the tables match object
// names, so a button or mark must carry its table name as objectName.
QString rowSheet(const RowKind& kind, const RowLook& look) {
    QString css = QStringLiteral(
        "QLabel[rowField=\"true\"] { font-size: 11pt; }"
        "QLabel[rowHead=\"true\"] { font-size: 10pt; color: #5b6b7f; font-weight: bold; }"
        "QPushButton[rowButton=\"true\"] { font-size: 10pt; background: white; border: 1px solid #c3cfdd;"
        " border-radius: 5px; padding: 1px 8px; min-height: 20px; }"
        "QPushButton[rowButton=\"true\"]:hover { background: #f2f7ff; border-color: #7fa6d8; }"
        "QPushButton[rowButton=\"true\"]:disabled { color: #b7c0cc; background: #f4f6f9; border-color: "
        "#e1e6ec; }"
        "QPushButton[paging=\"true\"] { font-size: 11pt; padding: 4px 14px; min-height: 22px; }"
        "QLabel[mark=\"true\"] { font-size: 9pt; font-weight: bold; color: white; border-radius: 4px;"
        " padding: 0px 4px; }");
    // An id selector outranks the property rules above, so without :enabled this colour would also
    // replace the grey of a disabled button.
    for (const RowButton& b : kind.buttons)
        css += QStringLiteral("QPushButton#%1:enabled { color: %2; }").arg(b.name, cssColor(b.textColour));
    for (auto it = look.markColours.cbegin(); it != look.markColours.cend(); ++it)
        css += QStringLiteral("QLabel#%1 { background: %2; }").arg(it.key(), cssColor(it.value()));
    return css;
}

// A cell of a column: its text cut with 「…」 where the column is too
// narrow, and then the whole text as its tooltip. Every row sizes its cells
// alike whatever they hold, so the columns line up row under row; a cell
// never gets narrower than a few characters.
class Cell : public QLabel {
public:
    Cell(int minWidth, QWidget* parent) : QLabel(parent), m_minWidth(minWidth) {}
    QSize minimumSizeHint() const override {
        return {qMax(m_minWidth, fontMetrics().horizontalAdvance(QStringLiteral("山田…"))),
                QLabel::minimumSizeHint().height()};
    }
    // The hint equals the minimum and leaves the cell's own text out, so the layout shares spare
    // width by stretch factor alone.
    QSize sizeHint() const override { return minimumSizeHint(); }
    void showText(const QString& text) {
        setText(text);
        followWidth();
    }

protected:
    // Draws the styled background first and then a shortened copy of the text. text() keeps the
    // full value, which the tooltip and ListRowView::fieldText() rely on.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOption opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
        const QRect r = contentsRect();
        style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(),
                              fontMetrics().elidedText(text(), Qt::ElideRight, r.width()), foregroundRole());
    }
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        followWidth();
    }

private:
    void followWidth() {
        // Measures against the same contents width that paintEvent() cuts to, so the tooltip
        // appears when the text is cut. It has to be worked out again after each change of text or
        // width, hence the calls from showText() and resizeEvent().
        const bool cut = fontMetrics().horizontalAdvance(text()) > contentsRect().width();
        setToolTip(cut ? text() : QString());
    }
    int m_minWidth;
};

// Makes a cell whose role is the property name the style sheet selects on. With minWidth 0 the
// width of the sample text in minimumSizeHint() is the lower limit.
Cell* cell(const QString& objectName, QWidget* parent, const char* role, int minWidth = 0) {
    auto* l = new Cell(minWidth, parent);
    l->setObjectName(objectName);
    l->setProperty(role, true);
    l->setTextInteractionFlags(Qt::NoTextInteraction);
    // Row values come from the head office and the clerks: text, never markup.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The rows' scroll area: as tall as its rows where the room is there (in a
// page that scrolls itself), scrolling them only where it is not.
class RowScroll : public QScrollArea {
public:
    explicit RowScroll(QWidget* parent) : QScrollArea(parent) {
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setFocusPolicy(Qt::NoFocus);
        viewport()->setAutoFillBackground(false);
    }
    // QScrollArea limits its own hint to a modest size, which would make the rows scroll even
    // where the page has room. The content's full hint asks for the height of all rows instead.
    QSize sizeHint() const override { return widget() ? widget()->sizeHint() : QScrollArea::sizeHint(); }
};

// Hidden, the widget still takes its room, so the others stay in place.
void keepSpaceWhenHidden(QWidget* w) {
    // sizePolicy() returns a copy, so the change takes effect once it is set back on the widget.
    QSizePolicy keep = w->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    w->setSizePolicy(keep);
}

} // namespace

// Builds one row for the fixed number n: marks, text cells, then buttons, all on m_line. The cells
// start without record data; showState() fills them. The model is used by the row's buttons,
// hovering and painting, so it must outlive their use.
ListRowView::ListRowView(RowListScreen* model, const RowLook& look, int n, QWidget* parent)
    : QWidget(parent), m_model(model), m_n(n) {
    setObjectName(rowName(n));
    setFixedHeight(kRowHeight);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(10, 0, 10, 0);
    rows->setSpacing(2);
    auto* lay = new QHBoxLayout;
    lay->setSpacing(8);
    rows->addLayout(lay);
    m_line = lay;
    m_buttonLine = new QHBoxLayout;
    m_buttonLine->setSpacing(8);
    // The leading stretch pushes the buttons to the right edge when setCompact() moves them to
    // this line.
    m_buttonLine->addStretch(1);
    rows->addLayout(m_buttonLine);
    const RowKind& kind = model->rowKind();
    if (!kind.marks.isEmpty()) {
        auto* marks = new QWidget(this);
        auto* ml = new QHBoxLayout(marks);
        ml->setContentsMargins(0, 0, 0, 0);
        ml->setSpacing(3);
        for (const RowMark& m : kind.marks) {
            QLabel* l = cell(m.name, marks, "mark");
            l->setText(look.markLabels.value(m.name));
            l->setAlignment(Qt::AlignCenter);
            l->setFixedHeight(18);
            // A mark starts hidden but keeps its slot, so showing one later doesn't shift its
            // neighbours.
            l->setVisible(false);
            keepSpaceWhenHidden(l);
            ml->addWidget(l);
            m_marks.insert(m.name, l);
        }
        // The same width as head_marks in ListRowsView; a different value here would move every
        // column away from its heading.
        marks->setFixedWidth(86);
        lay->addWidget(marks);
    }
    for (const RowColumn& c : look.columns) {
        Cell* l = cell(c.field, this, "rowField", c.minWidth);
        l->setAlignment(c.align);
        lay->addWidget(l, c.stretch);
        m_fields.insert(c.field, l);
        // The first two columns name the row in the accessible names of its buttons.
        if (m_titleFields.size() < 2) m_titleFields << c.field;
    }
    for (const RowButton& b : kind.buttons) {
        auto* btn = new QPushButton(look.buttonLabels.value(b.name, b.name), this);
        btn->setObjectName(b.name);
        btn->setProperty("rowButton", true);
        btn->setAutoDefault(false);
        btn->setCursor(Qt::PointingHandCursor);
        // Hovering is taken from the buttons, not from the row as a whole: eventFilter() sees
        // their Enter and Leave events.
        btn->installEventFilter(this);
        const QString name = b.name;
        // The name is captured by value because the loop variable is gone by the time of a click.
        // The row number stays fixed, so the model works out which record the row shows at that
        // moment.
        connect(btn, &QPushButton::clicked, this, [this, name] { m_model->onRowButton(m_n, name); });
        keepSpaceWhenHidden(btn);
        lay->addWidget(btn);
        m_buttons.insert(b.name, btn);
        // Keeps the table's order, in which setCompact() puts the buttons back.
        m_buttonOrder << btn;
    }
}

void ListRowView::setCompact(bool compact) {
    // Resizing calls this for each row at every new width; the early return limits the layout work
    // to real changes of mode.
    if (compact == m_compact) return;
    m_compact = compact;
    // Narrow, the buttons go to a second line under the row's texts, so
    // that the columns keep room for their text.
    for (QPushButton* b : m_buttonOrder) {
        // A button sits in one of the two lines, and removing it from the other does nothing.
        // Taking each out and adding it at the end, in table order, keeps the left-to-right
        // sequence.
        m_line->removeWidget(b);
        m_buttonLine->removeWidget(b);
        (compact ? m_buttonLine : m_line)->addWidget(b);
    }
    // The height is fixed, so it must follow the mode: 29 for one line, 58 for two.
    setFixedHeight(compact ? 2 * kRowHeight : kRowHeight);
}

// Shows an evaluated row. An empty state clears the texts, hides the marks and buttons, and makes
// paintEvent() leave out the pink bar; hidden buttons still hold their room.
void ListRowView::showState(const RowState& s) {
    m_empty = s.empty();
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it)
        static_cast<Cell*>(it.value())->showText(s.field(it.key()));
    // A row's buttons say which row they act on (「確認 1 山田 陽子」).
    QStringList title;
    // Empty fields are skipped so that the spoken name has no doubled spaces.
    for (const QString& f : m_titleFields)
        if (!s.field(f).isEmpty()) title << s.field(f);
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
        it.value()->setVisible(s.markShown(it.key()));
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        it.value()->setVisible(!m_empty);
        it.value()->setEnabled(s.isEnabled(it.key()));
        it.value()->setAccessibleName(m_empty ? QString()
                                              : (QStringList{it.value()->text()} + title).join(QLatin1Char(' ')));
    }
    update();
}

QString ListRowView::fieldText(const QString& field) const {
    const QLabel* l = m_fields.value(field);
    return l ? l->text() : QString();
}

// Reports hovering to the model and then passes the event on, so the button still gets it and its
// own hover style works.
bool ListRowView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Enter)
        m_model->onRowHover(m_n, true);
    else if (event->type() == QEvent::Leave)
        m_model->onRowHover(m_n, false);
    return QWidget::eventFilter(watched, event);
}

void ListRowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(Qt::NoPen);
    p.setBrush(m_n % 2 ? QColor(0xFFFFFF) : QColor(0xF6F8FB));
    p.drawRoundedRect(r, 6, 6);
    const HighlightBars& bars = m_model->bars();
    // The count is checked before bar() is called, since bar() indexes the list directly and the
    // model may hold fewer bars than there are rows.
    if (m_empty || m_n > bars.count() || !bars.bar(m_n).animating()) return;
    // The pink bar: a soft band with a sheen that runs along it once per cycle.
    const HighlightBar& bar = bars.bar(m_n);
    p.setBrush(QColor(255, 214, 231));
    p.drawRoundedRect(r, 6, 6);
    // Maps the step to 0..1 across the row. With a last step of 15, step 1 gives 0, step 8 gives
    // 7/14 = 0.5 and step 15 gives 1. qMax avoids a division by zero when the last step equals
    // play.
    const qreal t = qreal(bar.step() - HighlightBar::play) / qMax(1, bar.lastStep() - HighlightBar::play);
    const qreal x = r.left() + t * r.width();
    // The sheen reaches 120 pixels to each side of x and is fully transparent beyond that. Filling
    // the row's own rounded shape keeps it inside the row near both ends.
    QLinearGradient g(x - 120, 0, x + 120, 0);
    g.setColorAt(0, QColor(255, 255, 255, 0));
    g.setColorAt(0.5, QColor(255, 255, 255, 150));
    g.setColorAt(1, QColor(255, 255, 255, 0));
    p.setBrush(g);
    p.drawRoundedRect(r, 6, 6);
    // The darker strip at the left edge is painted last so that the sheen doesn't cover it.
    p.setBrush(QColor(236, 72, 153));
    p.drawRoundedRect(QRectF(r.left(), r.top() + 3, 4, r.height() - 6), 2, 2);
}

// Stacks headings, rows, paging and the CSV bar, then connects the model. The first refresh comes
// at the end because it writes to the rows and paging widgets, which must exist by then, and
// because the signals report later changes, not the current state.
ListRowsView::ListRowsView(RowListScreen* model, const RowLook& look, QWidget* parent, bool withPaging)
    : QWidget(parent), m_model(model), m_paging(withPaging) {
    setObjectName(QStringLiteral("rows"));
    setStyleSheet(rowSheet(model->rowKind(), look));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);

    // Column headings, lined up with the rows below.
    auto* head = new QWidget(this);
    head->setFixedHeight(24);
    auto* hl = new QHBoxLayout(head);
    hl->setContentsMargins(10, 0, 10, 0);
    hl->setSpacing(8);
    if (!model->rowKind().marks.isEmpty()) {
        QLabel* m = cell(QStringLiteral("head_marks"), head, "rowHead");
        m->setFixedWidth(86);
        hl->addWidget(m);
    }
    for (const RowColumn& c : look.columns) {
        Cell* l = cell(QStringLiteral("head_") + c.field, head, "rowHead", c.minWidth);
        l->showText(c.heading);
        l->setAlignment(c.align);
        hl->addWidget(l, c.stretch);
    }
    // Keep the space of the buttons so the headings stay over their columns.
    for (const RowButton& b : model->rowKind().buttons) {
        // A ghost has the same label and rowButton style as the real button, so it asks for the
        // same width. It is hidden at once and takes up room through its size policy.
        auto* ghost = new QPushButton(look.buttonLabels.value(b.name, b.name), head);
        ghost->setProperty("rowButton", true);
        keepSpaceWhenHidden(ghost);
        ghost->hide();
        hl->addWidget(ghost);
        m_ghosts << ghost;
    }
    lay->addWidget(head);

    // The rows scroll under the headings when the window is too low for a
    // page of them.
    auto* rowHost = new QWidget;
    rowHost->setObjectName(QStringLiteral("rowHost"));
    auto* rowLay = new QVBoxLayout(rowHost);
    rowLay->setContentsMargins(0, 0, 0, 0);
    rowLay->setSpacing(1);
    // The number of row widgets is settled here from list.kankaku; refresh() fills these and
    // doesn't add more.
    for (int n = 1; n <= model->list.kankaku; ++n) {
        auto* r = new ListRowView(model, look, n, rowHost);
        m_rows << r;
        rowLay->addWidget(r);
    }
    // Takes up spare height, so a short page stays at the top.
    rowLay->addStretch(1);
    auto* rowScroll = new RowScroll(this);
    // setWidget() takes ownership of rowHost, which was created without a parent.
    rowScroll->setWidget(rowHost);
    rowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lay->addWidget(rowScroll, 1);

    auto* paging = new QWidget(this);
    auto* pl = new QHBoxLayout(paging);
    pl->setContentsMargins(0, 4, 0, 0);
    // A paging control: its buttons side by side.
    auto control = [paging](const QString& name) {
        auto* c = new QWidget(paging);
        c->setObjectName(name);
        (new QHBoxLayout(c))->setContentsMargins(0, 0, 0, 0);
        keepSpaceWhenHidden(c);
        return c;
    };
    m_listmae = control(QStringLiteral("listmae"));
    // Both skip buttons are named skipbutton; their parents, listmae and listsaki, tell them apart
    // in a lookup by name.
    m_maeSkip = pagingButton(m_listmae, QStringLiteral("skipbutton"), QStringLiteral("≪ 最初"),
                             PagedList::Button::skipToStart);
    m_maebotton = pagingButton(m_listmae, QStringLiteral("maebotton"), QStringLiteral("‹ 前へ"),
                               PagedList::Button::maebotton);
    m_position = new QLabel(paging);
    m_position->setObjectName(QStringLiteral("position"));
    m_position->setProperty("role", QStringLiteral("muted"));
    m_position->setAlignment(Qt::AlignCenter);
    m_listsaki = control(QStringLiteral("listsaki"));
    m_tugibutton = pagingButton(m_listsaki, QStringLiteral("tugibutton"), QStringLiteral("次へ ›"),
                                PagedList::Button::tugibutton);
    m_sakiSkip = pagingButton(m_listsaki, QStringLiteral("skipbutton"), QStringLiteral("最後 ≫"),
                              PagedList::Button::skipToEnd);
    pl->addWidget(m_listmae, 0, Qt::AlignLeft);
    pl->addWidget(m_position, 1);
    pl->addWidget(m_listsaki, 0, Qt::AlignRight);
    lay->addWidget(paging);
    // The paging widgets are built even when they aren't wanted, so refresh() can set them without
    // checking for null.
    paging->setVisible(m_paging);

    // The whole list out as a spreadsheet, with its progress while the blocks come in.
    m_look = look;
    auto* out = new QWidget(this);
    out->setObjectName(QStringLiteral("csvbar"));
    auto* ol = new QHBoxLayout(out);
    ol->setContentsMargins(0, 4, 0, 0);
    m_csvProgress = new QProgressBar(out);
    m_csvProgress->setObjectName(QStringLiteral("csvprogress"));
    m_csvProgress->setFormat(QStringLiteral("CSV %v / %m 件"));
    m_csvProgress->setAccessibleName(QStringLiteral("CSVの保存"));
    m_csvCancel = new QPushButton(QStringLiteral("中止"), out);
    m_csvCancel->setObjectName(QStringLiteral("csvcancelbutton"));
    m_csvCancel->setProperty("flavor", QStringLiteral("secondary"));
    m_csvCancel->setAutoDefault(false);
    m_csvButton = new QPushButton(QStringLiteral("CSVで保存"), out);
    m_csvButton->setObjectName(QStringLiteral("csvbutton"));
    m_csvButton->setProperty("flavor", QStringLiteral("secondary"));
    m_csvButton->setAutoDefault(false);
    ol->addStretch(1);
    ol->addWidget(m_csvProgress, 2);
    ol->addWidget(m_csvCancel);
    ol->addWidget(m_csvButton);
    lay->addWidget(out);
    connect(m_csvButton, &QPushButton::clicked, this, &ListRowsView::saveCsv);
    connect(m_csvCancel, &QPushButton::clicked, this, [this] { m_model->cancelCsvExport(); });
    connect(model, &RowListScreen::csvChanged, this, &ListRowsView::refreshCsv);
    refreshCsv();

    connect(model, &RowListScreen::pageChanged, this, &ListRowsView::refresh);
    connect(model, &RowListScreen::barsChanged, this, &ListRowsView::refreshBars);
    refresh();
}

QPushButton* ListRowsView::pagingButton(QWidget* control, const QString& name, const QString& text,
                                        PagedList::Button b) {
    auto* btn = new QPushButton(text, control);
    btn->setObjectName(name);
    btn->setProperty("paging", true);
    btn->setProperty("flavor", QStringLiteral("secondary"));
    btn->setAutoDefault(false);
    // Paging acts on the press, as the controls always have.
    connect(btn, &QPushButton::pressed, this, [this, b] { m_model->onPaging(b); });
    keepSpaceWhenHidden(btn);
    control->layout()->addWidget(btn);
    return btn;
}

void ListRowsView::refresh() {
    const QList<RowState> page = m_model->page();
    // Stops at the shorter of the two lists, so a page whose length differs from the number of row
    // widgets is handled.
    for (int i = 0; i < m_rows.size() && i < page.size(); ++i)
        m_rows[i]->showState(page[i]);
    const PagedList& l = m_model->list;
    const PagedList::Previous prev = l.previous();
    const PagedList::Next next = l.next();
    // A hidden state removes the whole control, while the skip button inside it shows just in the
    // min state here, or the max state for the next side.
    m_listmae->setVisible(prev != PagedList::Previous::hidden);
    m_maeSkip->setVisible(prev == PagedList::Previous::min);
    m_listsaki->setVisible(next != PagedList::Next::hidden);
    m_sakiSkip->setVisible(next == PagedList::Next::max);

    int first = 0, last = 0;
    for (const RowState& r : page)
        if (!r.empty()) {
            // Takes the ordinals of the first and last filled rows, with 0 meaning none found yet.
            // Rows holding records 11 to 20 give 11 and 20; a page of empty rows leaves first at 0
            // and the position text blank.
            first = first ? first : r.ordinal;
            last = r.ordinal;
        }
    // maintotal is preferred when it is positive; otherwise total is shown.
    const int all = l.maintotal > 0 ? l.maintotal : l.total;
    m_position->setText(first ? QStringLiteral("%1 – %2 件目 ／ 全 %3 件").arg(first).arg(last).arg(all)
                              : QString());
}

// Asks for a path and starts the export in the model, whose csvChanged signal then drives the
// progress display. Nothing happens while an export is running, while the list view isn't shown or
// while dame is non-zero.
void ListRowsView::saveCsv() {
    if (m_model->csvExporting() || !m_model->listViewShown() || m_model->dame != 0) return;
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(m_model->instanceName() + QLatin1Char('-') +
                                            QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                                            QStringLiteral(".csv"));
    // A chooser, when set, takes the place of the file dialog and gets the same suggested path.
    const QString path = m_chooser ? m_chooser(this, suggested)
                                   : QFileDialog::getSaveFileName(this, QStringLiteral("CSVで保存"), suggested,
                                                                  QStringLiteral("CSV (*.csv)"));
    // The dialog returns an empty path when the user cancels.
    if (path.isEmpty()) return;
    // The columns go out in display order under their shown headings; marks and buttons are left
    // out.
    QList<RowListScreen::CsvColumn> columns;
    for (const RowColumn& c : m_look.columns)
        columns.append({c.field, c.heading});
    m_model->startCsvExport(path, columns);
}

void ListRowsView::refreshCsv() {
    const bool running = m_model->csvExporting();
    m_csvProgress->setVisible(running);
    m_csvCancel->setVisible(running);
    m_csvButton->setEnabled(!running);
    if (running) {
        // A maximum of 0 would turn the bar into Qt's busy indicator, so a total that isn't known
        // yet counts as 1.
        m_csvProgress->setMaximum(qMax(1, m_model->csvTotal()));
        m_csvProgress->setValue(m_model->csvDone());
    }
}

// Switches rows and headings together. Doing one without the other would leave the headings out of
// line with the columns.
void ListRowsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool compact = width() < kCompactBelow;
    for (ListRowView* r : m_rows)
        r->setCompact(compact);
    // The headings keep the buttons' room only while the buttons share the line.
    for (QPushButton* ghost : m_ghosts) {
        QSizePolicy p = ghost->sizePolicy();
        // A hidden ghost that doesn't retain its size takes no room, so the headings widen just as
        // the cells do once the buttons have moved down.
        p.setRetainSizeWhenHidden(!compact);
        ghost->setSizePolicy(p);
    }
}

// Repainting is enough, since each row reads its bar's current step from the model in
// paintEvent().
void ListRowsView::refreshBars() {
    for (ListRowView* r : m_rows)
        r->update();
}

} // namespace kaden

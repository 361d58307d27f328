#include "ListRowsView.h"

#include "CsvText.h"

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
#include <QTextLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

namespace kaden {

namespace {

constexpr int kRowHeight = 29;
constexpr int kHeadHeight = 24;
constexpr int kColumnGap = 6;

QString rowSheet(const RowKind& kind, const RowLook& look) {
    QString css = QStringLiteral(
        "QLabel[rowField=\"true\"] { font-size: 11pt; }"
        "QLabel[rowHead=\"true\"] { font-size: 10pt; color: #5b6b7f; font-weight: bold; }"
        "QPushButton[rowButton=\"true\"] { font-size: 10pt; background: white; border: 1px solid #c3cfdd;"
        " border-radius: 5px; padding: 1px 6px; min-height: 20px; }"
        "QPushButton[rowButton=\"true\"]:hover { background: #f2f7ff; border-color: #7fa6d8; }"
        "QPushButton[rowButton=\"true\"]:disabled { color: #b7c0cc; background: #f4f6f9; border-color: "
        "#e1e6ec; }"
        "QPushButton[paging=\"true\"] { font-size: 11pt; padding: 4px 14px; min-height: 22px; }"
        "QLabel[mark=\"true\"] { font-size: 9pt; font-weight: bold; color: white; border-radius: 4px;"
        " padding: 0px 4px; }");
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
//
// Its size does not depend on its text, so a new page never lays the rows
// out again; and the text is shaped once when it (or the cell's width)
// changes, not at every paint: the cell keeps the laid-out line and draws
// it where QPainter::drawText would, with the same alignment and clip.
class Cell : public QLabel {
public:
    Cell(int minWidth, QWidget* parent) : QLabel(parent), m_minWidth(minWidth) {}
    void setCut(Qt::TextElideMode cut) {
        m_cut = cut;
        lineOut();
    }
    QSize minimumSizeHint() const override {
        if (!m_hint.isValid()) {
            ensurePolished();
            // The height QLabel gives a line of text in this font.
            const QString sample = QStringLiteral("山田…");
            const QFontMetrics fm = fontMetrics();
            const QMargins m = contentsMargins();
            m_hint = {m_fitted ? m_minWidth : qMax(m_minWidth, fm.horizontalAdvance(sample)),
                      fm.boundingRect(QRect(0, 0, 2000, 2000), 0, sample).height() + m.top() + m.bottom() +
                          2 * margin()};
        }
        return m_hint;
    }
    QSize sizeHint() const override { return minimumSizeHint(); }
    // The width the column's texts need whole (RowColumn::fits, ordinal),
    // instead of the room for a few characters.
    void fitTo(int width) {
        if (m_fitted && width == m_minWidth) return;
        m_fitted = true;
        m_minWidth = width;
        m_hint = QSize();
        setProperty("fitted", true);
        updateGeometry();
    }
    // The room for a text in this cell's font: its advance rounded up, as
    // the cell lays it out (a rounded-down width would cut it by a fraction
    // of a pixel).
    int widthFor(const QString& text) const {
        ensurePolished();
        const QMargins m = contentsMargins();
        return qCeil(QFontMetricsF(font(), this).horizontalAdvance(text)) + m.left() + m.right() + 2 * margin();
    }
    // False when the cell already showed the text.
    bool showText(const QString& text) {
        if (text == this->text()) return false;
        setText(text);
        lineOut();
        return true;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QStyleOption opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
        const QRect r = contentsRect();
        if (!isEnabled() || !m_line.isValid() || r.width() != m_lineWidth) {
            // What the cached line does not cover (a disabled cell's look,
            // line breaks, length variants) goes through the style.
            style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(),
                                  fontMetrics().elidedText(text(), m_cut, r.width()),
                                  foregroundRole());
            return;
        }
        // As QPainter::drawText(r, alignment, text) places one line.
        const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment());
        const qreal height = m_line.ascent() + m_line.descent();
        const qreal advance = m_line.horizontalAdvance();
        const qreal natural = m_line.naturalTextWidth();
        const qreal yoff = a & Qt::AlignBottom    ? r.height() - height
                           : a & Qt::AlignVCenter ? (r.height() - height) / 2
                                                  : 0;
        const qreal boundsX = a & Qt::AlignRight     ? r.width() - natural
                              : a & Qt::AlignHCenter ? (r.width() - natural) / 2
                                                     : 0;
        const qreal xoff = a & Qt::AlignRight     ? r.width() - advance
                           : a & Qt::AlignHCenter ? (r.width() - advance) / 2
                                                  : 0;
        p.setPen(QPen(palette().brush(foregroundRole()), p.pen().widthF()));
        if (!QRectF(r).contains(QRectF(r.x() + boundsX, r.y() + yoff, natural, height)))
            p.setClipRect(r, Qt::IntersectClip);
        m_line.draw(&p, QPointF(r.x() + xoff, r.y() + yoff));
    }
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        if (contentsRect().width() != m_lineWidth) lineOut();
    }
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
            e->type() == QEvent::ContentsRectChange || e->type() == QEvent::LayoutDirectionChange) {
            m_hint = QSize();
            m_lineWidth = -1;
        }
        QLabel::changeEvent(e);
        if (m_lineWidth < 0) lineOut();
    }

private:
    // Lays the text out for the cell's width: the whole text, or its elided
    // form where it does not fit, which then gets the whole text as its
    // tooltip.
    void lineOut() {
        const QString full = text();
        const int width = contentsRect().width();
        m_lineWidth = width;
        // Line breaks, tabs and length variants are left to the style.
        const bool plain = !full.isEmpty() && std::none_of(full.cbegin(), full.cend(), [](QChar c) {
            return c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c);
        });
        if (plain) {
            layOut(full);
        } else {
            m_layout.clearLayout();
            m_line = QTextLine();
        }
        const qreal need = m_line.isValid() ? m_line.horizontalAdvance()
                                            : QFontMetricsF(font(), this).horizontalAdvance(full);
        const bool cut = need > width;
        setToolTip(cut ? full : QString());
        if (cut && m_line.isValid()) layOut(fontMetrics().elidedText(full, m_cut, width));
    }
    void layOut(const QString& text) {
        m_layout.clearLayout();
        m_layout.setText(text);
        m_layout.setFont(QFont(font(), this));
        QTextOption o;
        o.setTextDirection(layoutDirection());
        o.setAlignment(Qt::AlignLeft);
        m_layout.setTextOption(o);
        m_layout.setCacheEnabled(true);
        m_layout.beginLayout();
        m_line = m_layout.createLine();
        if (m_line.isValid()) {
            m_line.setLineWidth(0x01000000);
            m_line.setPosition(QPointF(0, 0));
        }
        m_layout.endLayout();
        // A text of more than one line (a line separator in it) is the style's to draw.
        if (m_line.isValid() && m_line.textLength() < text.size()) m_line = QTextLine();
    }

    int m_minWidth;
    Qt::TextElideMode m_cut = Qt::ElideRight;
    bool m_fitted = false;
    mutable QSize m_hint;
    QTextLayout m_layout;
    QTextLine m_line;
    int m_lineWidth = -1;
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

// The one or two lines of a row (or of the headings): the columns and then
// the buttons side by side; narrow, the buttons and the columns marked
// `secondLine` go to a second line, so that the first keeps room for the
// texts a clerk reads first.
class RowLines : public QObject {
public:
    RowLines(QWidget* owner, QVBoxLayout* lines) : QObject(owner) {
        m_first = new QHBoxLayout;
        m_first->setSpacing(kColumnGap);
        lines->addLayout(m_first);
        m_second = new QHBoxLayout;
        m_second->setSpacing(kColumnGap);
        lines->addLayout(m_second);
    }
    QHBoxLayout* first() const { return m_first; }
    void addLead(QWidget* w) {
        m_first->addWidget(w);
        ++m_lead;
    }
    void addColumn(QWidget* w, int stretch, bool secondLine) {
        m_first->addWidget(w, stretch);
        m_columns.append({w, stretch, secondLine});
        m_anySecond = m_anySecond || secondLine;
    }
    void addButton(QWidget* b) {
        m_first->addWidget(b);
        m_buttons << b;
    }
    bool hasSecondLineColumns() const { return m_anySecond; }
    bool compact() const { return m_compact; }
    // Where the second line's columns start: under the row's first text,
    // past its marks and its number.
    void setIndent(int indent) {
        if (indent == m_indent) return;
        m_indent = indent;
        if (m_compact && m_anySecond) {
            setCompact(false);
            setCompact(true);
        }
    }
    void setCompact(bool compact) {
        if (compact == m_compact) return;
        m_compact = compact;
        for (QWidget* b : m_buttons) {
            m_first->removeWidget(b);
            m_second->removeWidget(b);
        }
        for (const Column& c : m_columns)
            if (c.second) m_second->removeWidget(c.widget);
        // What is left on the second line are its spacings.
        while (m_second->count() > 0) delete m_second->takeAt(0);
        if (m_anySecond) {
            for (const Column& c : m_columns) {
                if (!c.second) continue;
                m_first->removeWidget(c.widget);
                m_second->removeWidget(c.widget);
            }
            if (compact && m_indent > 0) m_second->addSpacing(m_indent);
            // Back in the first line each at its place, in column order.
            for (qsizetype i = 0; i < m_columns.size(); ++i)
                if (m_columns[i].second && !compact)
                    m_first->insertWidget(m_lead + int(i), m_columns[i].widget, m_columns[i].stretch);
                else if (m_columns[i].second)
                    m_second->addWidget(m_columns[i].widget, m_columns[i].stretch);
        }
        // A second line of buttons only stands them at its right end.
        if (compact && !m_anySecond) m_second->addStretch(1);
        for (QWidget* b : m_buttons)
            (compact ? m_second : m_first)->addWidget(b);
    }

private:
    struct Column {
        QWidget* widget;
        int stretch;
        bool second;
    };
    QHBoxLayout* m_first;
    QHBoxLayout* m_second;
    int m_lead = 0;
    int m_indent = 0;
    QList<Column> m_columns;
    QList<QWidget*> m_buttons;
    bool m_anySecond = false;
    bool m_compact = false;
};

ListRowView::ListRowView(RowListScreen* model, const RowLook& look, int n, QWidget* parent)
    : QWidget(parent), m_model(model), m_n(n) {
    setObjectName(rowName(n));
    setFixedHeight(kRowHeight);
    auto* rows = new QVBoxLayout(this);
    rows->setContentsMargins(10, 0, 10, 0);
    rows->setSpacing(2);
    m_lines = new RowLines(this, rows);
    const RowKind& kind = model->rowKind();
    if (!kind.marks.isEmpty()) {
        // Each mark as wide as its whole text; hidden, it keeps its room,
        // so the columns line up whichever marks a row shows.
        m_marksBox = new QWidget(this);
        m_marksBox->setObjectName(QStringLiteral("marks"));
        auto* ml = new QHBoxLayout(m_marksBox);
        ml->setContentsMargins(0, 0, 0, 0);
        ml->setSpacing(3);
        for (const RowMark& m : kind.marks) {
            auto* l = new QLabel(look.markLabels.value(m.name), m_marksBox);
            l->setObjectName(m.name);
            l->setProperty("mark", true);
            l->setTextFormat(Qt::PlainText);
            l->setAlignment(Qt::AlignCenter);
            l->setFixedHeight(18);
            l->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            l->setVisible(false);
            keepSpaceWhenHidden(l);
            ml->addWidget(l);
            m_marks.insert(m.name, l);
        }
        m_marksBox->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
        m_lines->addLead(m_marksBox);
    }
    for (const RowColumn& c : look.columns) {
        Cell* l = cell(c.field, this, "rowField", c.minWidth);
        l->setCut(c.cut);
        l->setAlignment(c.align);
        if (c.wholeUpTo > 0) l->setProperty("wholeUpTo", c.wholeUpTo);
        m_lines->addColumn(l, c.stretch, c.secondLine);
        m_fields.insert(c.field, l);
        if (m_titleFields.size() < 2) m_titleFields << c.field;
    }
    for (const RowButton& b : kind.buttons) {
        auto* btn = new QPushButton(look.buttonLabels.value(b.name, b.name), this);
        btn->setObjectName(b.name);
        btn->setProperty("rowButton", true);
        btn->setAutoDefault(false);
        btn->setCursor(Qt::PointingHandCursor);
        btn->installEventFilter(this);
        const QString name = b.name;
        connect(btn, &QPushButton::clicked, this, [this, name] { m_model->onRowButton(m_n, name); });
        keepSpaceWhenHidden(btn);
        m_lines->addButton(btn);
        m_buttons.insert(b.name, btn);
    }
}

void ListRowView::setCompact(bool compact) {
    if (compact == m_lines->compact()) return;
    // Narrow, the buttons go to a second line under the row's texts, so
    // that the columns keep room for their text.
    m_lines->setCompact(compact);
    setFixedHeight(compact ? 2 * kRowHeight : kRowHeight);
}

void ListRowView::setIndent(int indent) {
    m_lines->setIndent(indent);
}

int ListRowView::marksWidth() const {
    return m_marksBox ? m_marksBox->sizeHint().width() : 0;
}

void ListRowView::showState(const RowState& s) {
    const bool wasEmpty = m_empty;
    m_empty = s.empty();
    // Marks and buttons before the texts: showing a widget lays its
    // ancestors out at once, which is cheaper before the texts have
    // changed under them.
    for (auto it = m_marks.cbegin(); it != m_marks.cend(); ++it)
        it.value()->setVisible(s.markShown(it.key()));
    // A row's buttons say which row they act on (「確認 1 山田 陽子」).
    QStringList title;
    for (const QString& f : m_titleFields)
        if (!s.field(f).isEmpty()) title << s.field(f);
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        QPushButton* b = it.value();
        b->setVisible(!m_empty);
        b->setEnabled(s.isEnabled(it.key()));
        const QString name = m_empty ? QString() : (QStringList{b->text()} + title).join(QLatin1Char(' '));
        if (name != b->accessibleName()) b->setAccessibleName(name);
    }
    QRect cells;
    for (auto it = m_fields.cbegin(); it != m_fields.cend(); ++it) {
        auto* c = static_cast<Cell*>(it.value());
        if (c->showText(s.field(it.key()))) cells |= c->geometry();
    }
    // Cells, marks and buttons repaint themselves where they change; the
    // row's own picture (its background and highlight bar) changes only
    // when the row starts or stops showing a record. The changed cells go
    // as one band, which keeps the region to paint simple.
    if (wasEmpty != m_empty)
        update();
    else if (!cells.isEmpty())
        update(cells);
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

ListRowsView::ListRowsView(RowListScreen* model, const RowLook& look, QWidget* parent, bool withPaging)
    : QWidget(parent), m_model(model), m_paging(withPaging) {
    setObjectName(QStringLiteral("rows"));
    setStyleSheet(rowSheet(model->rowKind(), look));
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(1);

    // Column headings, lined up with the rows below, on two lines where the
    // rows take two.
    m_look = look;
    auto* head = new QWidget(this);
    m_head = head;
    head->setFixedHeight(kHeadHeight);
    auto* hl = new QVBoxLayout(head);
    hl->setContentsMargins(10, 0, 10, 0);
    hl->setSpacing(0);
    m_headLines = new RowLines(head, hl);
    QLabel* headMarks = nullptr;
    if (!model->rowKind().marks.isEmpty()) {
        headMarks = cell(QStringLiteral("head_marks"), head, "rowHead");
        m_headLines->addLead(headMarks);
    }
    for (const RowColumn& c : look.columns) {
        Cell* l = cell(QStringLiteral("head_") + c.field, head, "rowHead", c.minWidth);
        l->showText(c.heading);
        l->setAlignment(c.align);
        m_headLines->addColumn(l, c.stretch, c.secondLine);
        m_headCells.insert(c.field, l);
    }
    // Keep the space of the buttons so the headings stay over their columns.
    for (const RowButton& b : model->rowKind().buttons) {
        auto* ghost = new QPushButton(look.buttonLabels.value(b.name, b.name), head);
        ghost->setProperty("rowButton", true);
        keepSpaceWhenHidden(ghost);
        ghost->hide();
        m_headLines->addButton(ghost);
    }
    lay->addWidget(head);

    // The rows scroll under the headings when the window is too low for a
    // page of them.
    auto* rowHost = new QWidget;
    rowHost->setObjectName(QStringLiteral("rowHost"));
    auto* rowLay = new QVBoxLayout(rowHost);
    rowLay->setContentsMargins(0, 0, 0, 0);
    rowLay->setSpacing(1);
    for (int n = 1; n <= model->list.kankaku; ++n) {
        auto* r = new ListRowView(model, look, n, rowHost);
        m_rows << r;
        rowLay->addWidget(r);
    }
    rowLay->addStretch(1);
    auto* rowScroll = new RowScroll(this);
    m_rowScroll = rowScroll;
    rowScroll->setWidget(rowHost);
    rowScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lay->addWidget(rowScroll, 1);
    if (headMarks && !m_rows.isEmpty()) headMarks->setFixedWidth(m_rows.first()->marksWidth());
    // A column's least room in the rows' font, its heading's alike, so that
    // the headings stay over their columns.
    for (const RowColumn& c : look.columns) {
        if (c.leastChars <= 0 || m_rows.isEmpty()) continue;
        const int width = static_cast<Cell*>(m_rows.first()->fieldCell(c.field))
                              ->widthFor(QString(c.leastChars, QChar(0x56FD))); // 国, a full-width character
        m_headCells.value(c.field)->setMinimumWidth(width);
        for (ListRowView* r : m_rows) r->fieldCell(c.field)->setMinimumWidth(width);
    }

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
    paging->setVisible(m_paging);

    // The whole list out as a spreadsheet, with its progress while the blocks come in.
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
    fitColumns();
    refresh();
}

std::array<int, 3> ListRowsView::blockKey() const {
    return {m_model->replyChanges(), m_model->list.mainbase, m_model->list.total};
}

QStringList ListRowsView::blockValues(const QString& field, int upTo) const {
    const RowField* f = nullptr;
    for (const RowField& k : m_model->rowKind().fields)
        if (k.name == field) f = &k;
    if (!f) return {};
    const PagedList& l = m_model->list;
    const KeyReader read = [this](const QString& k) { return m_model->mapyomu(k); };
    QStringList out;
    for (int i = 1; i <= l.total; ++i) out << f->value(Record(read, i, l.ordinal(i))).left(upTo);
    return out;
}

void ListRowsView::fitColumns() {
    if (m_rows.isEmpty()) return;
    const PagedList& l = m_model->list;
    const int all = qMax(1, l.maintotal > 0 ? l.maintotal : l.total);
    m_ordinalDigits = int(QString::number(all).size());
    m_fittedBlock = blockKey();
    for (const RowColumn& c : m_look.columns) {
        if (c.fits.isEmpty() && !c.ordinal && c.wholeUpTo == 0) continue;
        QStringList texts = c.fits;
        if (c.ordinal)
            for (char d = '0'; d <= '9'; ++d) texts << QString(m_ordinalDigits, QLatin1Char(d));
        if (c.wholeUpTo > 0) texts << blockValues(c.field, c.wholeUpTo);
        auto* sample = static_cast<Cell*>(m_rows.first()->fieldCell(c.field));
        auto* heading = static_cast<Cell*>(m_headCells.value(c.field));
        int width = qMax(c.ordinal ? 0 : c.minWidth, heading->widthFor(c.heading));
        for (const QString& t : texts) width = qMax(width, sample->widthFor(t));
        heading->fitTo(width);
        for (ListRowView* r : m_rows) static_cast<Cell*>(r->fieldCell(c.field))->fitTo(width);
        // The row number takes no more than it needs; the others may take
        // their share beyond it.
        if (c.ordinal) {
            heading->setFixedWidth(width);
            for (ListRowView* r : m_rows) r->fieldCell(c.field)->setFixedWidth(width);
        }
    }
    // Narrow, the second line starts under the first text.
    int indent = 0;
    if (const int marks = m_rows.first()->marksWidth()) indent += marks + kColumnGap;
    for (const RowColumn& c : m_look.columns) {
        if (!c.ordinal) break;
        indent += m_rows.first()->fieldCell(c.field)->maximumWidth() + kColumnGap;
    }
    m_headLines->setIndent(indent);
    for (ListRowView* r : m_rows) r->setIndent(indent);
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
    // A list with more digits in its count widens its number column, and a
    // column sized to the block's values fits the new block: once when its
    // read comes in, never on a page move.
    const PagedList& pl = m_model->list;
    if (QString::number(qMax(1, pl.maintotal > 0 ? pl.maintotal : pl.total)).size() != m_ordinalDigits ||
        blockKey() != m_fittedBlock)
        fitColumns();
    const QList<RowState> page = m_model->page();
    for (int i = 0; i < m_rows.size() && i < page.size(); ++i)
        m_rows[i]->showState(page[i]);
    const PagedList& l = m_model->list;
    const PagedList::Previous prev = l.previous();
    const PagedList::Next next = l.next();
    m_listmae->setVisible(prev != PagedList::Previous::hidden);
    m_maeSkip->setVisible(prev == PagedList::Previous::min);
    m_listsaki->setVisible(next != PagedList::Next::hidden);
    m_sakiSkip->setVisible(next == PagedList::Next::max);

    int first = 0, last = 0;
    for (const RowState& r : page)
        if (!r.empty()) {
            first = first ? first : r.ordinal;
            last = r.ordinal;
        }
    const int all = l.maintotal > 0 ? l.maintotal : l.total;
    m_position->setText(first ? QStringLiteral("%1 – %2 件目 ／ 全 %3 件").arg(first).arg(last).arg(all)
                              : QString());
}

void ListRowsView::saveCsv() {
    if (m_model->csvExporting() || !m_model->listViewShown() || m_model->dame != 0) return;
    const QString suggested = QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                                  .filePath(csv::fileName(m_model->csvName(),
                                                          QDate::currentDate().toString(QStringLiteral("yyyyMMdd"))));
    const QString path = m_chooser ? m_chooser(this, suggested)
                                   : QFileDialog::getSaveFileName(this, QStringLiteral("CSVで保存"), suggested,
                                                                  QStringLiteral("CSV (*.csv)"));
    if (path.isEmpty()) return;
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

void ListRowsView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    const bool compact = width() < kCompactBelow;
    const bool wasCompact = m_headLines->compact(); // the headings follow below
    for (ListRowView* r : m_rows)
        r->setCompact(compact);
    // Rows of two lines ask for twice the height; a scroll area does not
    // pass its content's new size on by itself, so a page that has the
    // room gives it to the rows instead of scrolling them.
    if (compact != wasCompact) m_rowScroll->updateGeometry();
    // The headings keep the buttons' room while the buttons share a line
    // with columns: the first line wide, the second narrow where columns
    // go there too.
    if (compact != m_headLines->compact()) {
        const bool twoLines = compact && m_headLines->hasSecondLineColumns();
        m_headLines->setCompact(compact);
        for (QPushButton* ghost : m_head->findChildren<QPushButton*>()) {
            QSizePolicy p = ghost->sizePolicy();
            p.setRetainSizeWhenHidden(!compact || twoLines);
            ghost->setSizePolicy(p);
        }
        m_head->setFixedHeight(twoLines ? 2 * kHeadHeight : kHeadHeight);
    }
}

// Repainting is enough, since each row reads its bar's current step from the model in
// paintEvent().
void ListRowsView::refreshBars() {
    for (ListRowView* r : m_rows)
        r->update();
}

} // namespace kaden

/*
 * Builds widgets and layouts shared by the views, and two containers that rearrange themselves
 * when resized. The free functions set object names, style properties and spacing, and leave the
 * result to the caller to place. CardFlow and GroupRow both compare the width offered with the
 * minimum their contents need; CardFlow keeps a list of places so that it can rebuild its grid,
 * while GroupRow only turns the direction of its box.
 */
#include "ViewHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaden::view {

QFrame* card(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("card"));
    return f;
}

QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!role.isEmpty()) l->setProperty("role", role);
    return l;
}

QLabel* fieldLabel(const QString& name, const QString& role, QWidget* parent) {
    QLabel* l = roleLabel(QString(), role, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText); // a value shown, not markup
    return l;
}

QGridLayout* headedGrid(QFrame* c, const QString& heading) {
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(20, 14, 20, 16);
    v->setSpacing(10);
    v->addWidget(roleLabel(heading, QStringLiteral("heading"), c));
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    v->addLayout(g);
    v->addStretch(1);
    return g;
}

void setFlavor(QWidget* button, const QString& flavor) {
    // The property is read when the style is applied, so set it while the view is being built; a
    // later change does not restyle the button by itself. Null is accepted and ignored.
    if (button) button->setProperty("flavor", flavor);
}

// The layout comes back without a parent: the caller has to add it to another layout or set it on
// a widget, which also gives the widgets in it their parent.
QHBoxLayout* line(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets)
        l->addWidget(w);
    l->addStretch(1);
    return l;
}

QScrollArea* scrolling(QWidget* content, QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    area->viewport()->setAutoFillBackground(false);
    // setWidget turns the content's background fill on, so this has to come after it.
    content->setAutoFillBackground(false);
    // Not a stop of its own on the Tab key: a control that takes the focus
    // is scrolled into sight.
    area->setFocusPolicy(Qt::NoFocus);
    return area;
}

} // namespace kaden::view

#include <QResizeEvent>

namespace kaden::view {

CardFlow::CardFlow(QWidget* parent, int wideFrom) : QScrollArea(parent), m_wideFrom(wideFrom) {
    setObjectName(QStringLiteral("cardFlow"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    m_inner = new QWidget;
    m_inner->setObjectName(QStringLiteral("cards"));
    m_grid = new QGridLayout(m_inner);
    setWidget(m_inner);
    // The page's own background shows through.
    viewport()->setAutoFillBackground(false);
    m_inner->setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus); // a control that takes the focus is scrolled into sight
}

void CardFlow::add(QWidget* card, int row, int column, int rowSpan, int columnSpan) {
    card->setParent(m_inner);
    m_places.append({card, row, column, rowSpan, columnSpan});
    arrange(m_wide);
}

void CardFlow::setColumnStretch(int column, int stretch) {
    m_stretches.append({column, stretch});
    arrange(m_wide);
}

void CardFlow::arrange(bool wide) {
    m_wide = wide;
    // Deleting a layout item leaves its widget alive, so the cards survive to be placed again.
    while (m_grid->count() > 0)
        delete m_grid->takeAt(0);
    // A grid keeps the rows and columns it once had, so the stretches of the previous arrangement
    // must be cleared; otherwise a second column would keep its share of the width in the narrow
    // layout.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        m_grid->setColumnStretch(c, 0);
    for (int r = 0; r < m_grid->rowCount(); ++r)
        m_grid->setRowStretch(r, 0);
    int lastRow = 0;
    if (wide) {
        for (const Place& p : m_places) {
            m_grid->addWidget(p.widget, p.row, p.column, p.rowSpan, p.columnSpan);
            // One past the lowest row in use: a card at row 1 spanning 2 rows gives 3, and row 3
            // then takes the spare height.
            lastRow = qMax(lastRow, p.row + p.rowSpan);
        }
        for (const auto& [column, stretch] : m_stretches)
            m_grid->setColumnStretch(column, stretch);
    } else {
        for (const Place& p : m_places)
            m_grid->addWidget(p.widget, lastRow++, 0);
        m_grid->setColumnStretch(0, 1);
    }
    // Spare height goes below the cards, not into them.
    m_grid->setRowStretch(lastRow, 1);
}

void CardFlow::resizeEvent(QResizeEvent* e) {
    // Side by side only where the cards fit side by side: what the fields
    // hold decides, not one width for every screen.
    bool wide = e->size().width() >= m_wideFrom;
    if (wide) {
        // The width the wide grid needs can be measured only with the cards in it, so they are
        // arranged wide first as a trial. With 1200 pixels offered and a minimum of 1300, the
        // cards go wide here and back to one column below.
        if (!m_wide)
            arrange(true);
        wide = m_grid->minimumSize().width() <= e->size().width();
    }
    if (wide != m_wide)
        arrange(wide);
    QScrollArea::resizeEvent(e);
}

} // namespace kaden::view

namespace kaden::view {

GroupRow::GroupRow(QWidget* parent) : QWidget(parent) {
    m_box = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_box->setContentsMargins(0, 0, 0, 0);
    m_box->setSpacing(8);
}

QHBoxLayout* GroupRow::addGroup(int stretch) {
    auto* g = new QHBoxLayout;
    g->setSpacing(8);
    m_box->addLayout(g, stretch);
    m_groups.append(g);
    return g;
}

bool GroupRow::isStacked() const { return m_box->direction() == QBoxLayout::TopToBottom; }

void GroupRow::resizeEvent(QResizeEvent* e) {
    // Gaps count between groups only, and qMax keeps a row without groups at 0. Groups of 200, 150
    // and 100 with two gaps of 8 need 466: at 466 they stay side by side, at 465 they stack.
    int need = m_box->spacing() * qMax(0, int(m_groups.size()) - 1);
    for (QHBoxLayout* g : m_groups)
        need += g->minimumSize().width();
    const auto direction = need <= e->size().width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (direction != m_box->direction())
        m_box->setDirection(direction);
    QWidget::resizeEvent(e);
}

} // namespace kaden::view


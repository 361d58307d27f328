#include "ScreenView.h"

#include "App.h"
#include "Catalog.h"
#include "Screen.h"

#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace kaden {

namespace {

// A widget is covered when some screen view above it shows a child screen's
// view that the widget is not part of: the child's view lies over it.
bool covered(const QWidget* w) {
    for (const QWidget* inner = w; inner; inner = inner->parentWidget()) {
        const auto* view = qobject_cast<const ScreenView*>(inner->parentWidget());
        if (!view)
            continue;
        for (const QObject* o : view->children()) {
            const auto* child = qobject_cast<const ScreenView*>(o);
            if (child && child != inner && child->isVisibleTo(view))
                return true;
        }
    }
    return false;
}

// Keys go where the focus is: a covered form must never hold it. Tab and
// Backtab walk the whole window's chain, so focus that lands under a shown
// child view moves on to the next widget that is not covered.
void guardFocus(QWidget*, QWidget* now) {
    if (!now || !covered(now))
        return;
    for (QWidget* w = now->nextInFocusChain(); w && w != now; w = w->nextInFocusChain()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !covered(w)) {
            w->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    now->clearFocus();
}

} // namespace

ScreenView::ScreenView(Screen* model, QWidget* parent) : QWidget(parent), m_model(model) {
    setObjectName(model->instanceName());
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground, true);
    connect(model, &Screen::shownChanged, this, &ScreenView::followShown);
    // Shown once it is built and hosted (hostChild), so that its widgets are
    // styled with the roles and flavours the derived view gives them; a view
    // built while its screen is already open would otherwise be styled half made.
    setVisible(false);
    static bool guarding = false;
    if (!guarding && qApp) {
        guarding = true;
        connect(qApp, &QApplication::focusChanged, qApp, &guardFocus);
    }
    for (Screen* child : model->childScreens())
        hostWhenShown(child);
}

void ScreenView::hostWhenShown(Screen* child) {
    const Catalog* catalog = child->app() ? child->app()->catalog() : nullptr;
    const ScreenEntry* entry = catalog ? catalog->viewOf(child) : nullptr;
    if (!entry)
        return;
    hostWhenShown(child, [this, child, make = entry->view] { return make(child, this); });
}

void ScreenView::hostWhenShown(Screen* child, std::function<ScreenView*()> make) {
    auto build = [this, child, make = std::move(make)] {
        if (childView(child->instanceName()))
            return;
        hostChild(make());
    };
    if (child->isShown()) {
        build();
        return;
    }
    auto* once = new QObject(this);
    connect(child, &Screen::shownChanged, once, [once, build](bool shown) {
        if (!shown)
            return;
        build();
        once->deleteLater();
    });
}

ScreenView* ScreenView::childView(const QString& instanceName) const {
    for (const auto& c : m_children)
        if (c && c->screenModel() && c->screenModel()->instanceName() == instanceName)
            return c;
    return nullptr;
}

FormBinder* ScreenView::makeForm(const FormTable& table) {
    m_form = new FormBinder(&m_model->fields, table, this);
    m_form->createAll(this);
    return m_form;
}

FormBinder* ScreenView::makeForm(const FormTable& table, const FormTable& createNow) {
    m_form = new FormBinder(&m_model->fields, table, this);
    for (const FieldSpec& s : createNow)
        m_form->create(s.name, this);
    m_form->applyTabOrder();
    return m_form;
}

void ScreenView::hostChild(ScreenView* child) {
    if (child->form())
        child->form()->dropUnplacedLabels();
    child->setParent(this);
    m_children.append(child);
    child->fillParent();
    child->setVisible(child->screenModel()->isShown());
    if (child->isVisible())
        child->raise();
}

void ScreenView::fillParent() {
    if (parentWidget())
        setGeometry(parentWidget()->rect());
}

void ScreenView::followShown(bool shown) {
    if (shown) {
        fillParent();
        show();
        raise();
    } else {
        hide();
    }
}

void ScreenView::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    for (const auto& c : m_children)
        if (c)
            c->fillParent();
}

void ScreenView::keyPressEvent(QKeyEvent* e) {
    // A panel over this form owns the keys: what it does not use (a key
    // coming up from it, or from a field of this form left with the focus
    // under it) presses nothing here.
    for (const auto& c : m_children)
        if (c && c->isVisible()) {
            e->ignore();
            return;
        }
    if (m_form) {
        const QKeySequence pressed(e->keyCombination());
        for (const FieldSpec& s : m_form->table()) {
            if (s.kind != FieldKind::button || s.key.isEmpty() || QKeySequence(s.key) != pressed) continue;
            QWidget* b = m_form->widget(s.name);
            if (!b || !b->isVisible() || !b->isEnabled()) continue;
            m_form->fields()->userPress(s.name, b->mapTo(b->window(), b->rect().center()).y());
            e->accept();
            return;
        }
    }
    QWidget::keyPressEvent(e);
}

bool ScreenView::event(QEvent* e) {
    if (e->type() == QEvent::ParentChange)
        fillParent();
    return QWidget::event(e);
}

void ScreenView::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    if (e->type() == QEvent::PaletteChange || e->type() == QEvent::StyleChange)
        followBackground();
}

void ScreenView::followBackground() {
    // The style sheet's background is the palette's; an overlay's
    // see-through one (a question, a message) leaves the view under it
    // painted as before.
    setAttribute(Qt::WA_OpaquePaintEvent, palette().brush(backgroundRole()).isOpaque());
}

void ScreenView::paintEvent(QPaintEvent* e) {
    if (!testAttribute(Qt::WA_OpaquePaintEvent)) {
        QWidget::paintEvent(e);
        return;
    }
    // Opaque, the view paints its whole background itself: Qt paints
    // neither what lies under it nor the styled background.
    QPainter p(this);
    p.fillRect(e->rect(), palette().brush(backgroundRole()));
    if (testAttribute(Qt::WA_StyledBackground)) {
        QStyleOption opt;
        opt.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &opt, &p, this);
    }
}

QWidget* makeTitleBar(const QString& title, QWidget* parent, QWidget** subtitleOut) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setAttribute(Qt::WA_StyledBackground, true);
    auto* lay = new QHBoxLayout(bar);
    lay->setContentsMargins(20, 10, 20, 10);
    auto* t = new QLabel(title, bar);
    t->setObjectName(QStringLiteral("titleText"));
    lay->addWidget(t);
    lay->addStretch(1);
    auto* sub = new QLabel(bar);
    sub->setObjectName(QStringLiteral("subtitleText"));
    // Titles and the member name come from the head office: plain text.
    t->setTextFormat(Qt::PlainText);
    sub->setTextFormat(Qt::PlainText);
    lay->addWidget(sub);
    if (subtitleOut)
        *subtitleOut = sub;
    return bar;
}

} // namespace kaden

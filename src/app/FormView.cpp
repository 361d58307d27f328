#include "FormView.h"

#include "FieldInput.h"
#include "Fields.h"
#include "Platform.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QValidator>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionFrame>
#include <QTextBrowser>

namespace kaden {

namespace {

// Room for this many characters at most is asked for by a field's text: a
// longer one (an address) takes what its row gives and shows its start.
constexpr int kWidestChars = 14;

// A line edit that asks its layout for the room its content needs: the
// longest text its length rule allows (up to a price's or a date's few
// digits) or the text it holds, so that a layout never squeezes 54,800 to
// 「4,800」. Its own minimum is kept by layouts; a view caps a field by
// setMaximumWidth only where the content can never be wider.
class FieldEdit : public QLineEdit {
public:
    FieldEdit(int chars, QWidget* parent) : QLineEdit(parent), m_chars(chars) {
        connect(this, &QLineEdit::textChanged, this, [this] { updateGeometry(); });
    }
    QSize minimumSizeHint() const override {
        QSize s = QLineEdit::minimumSizeHint();
        // (QLineEdit's own minimum is the font's widest glyph, which for a
        // CJK font is wider than two digits.)
        s.setWidth(sizedChars() > 0 ? contentWidth() : qMax(s.width(), contentWidth()));
        return s;
    }
    QSize sizeHint() const override {
        QSize s = QLineEdit::sizeHint();
        if (sizedChars() > 0)
            s.setWidth(contentWidth()); // a short field is no wider than its content
        s.setWidth(qMax(s.width(), contentWidth()));
        return s;
    }

private:
    int sizedChars() const { return m_chars > 0 ? m_chars : maxLength() <= kWidestChars ? maxLength() : 0; }
    int contentWidth() const {
        const QFontMetrics fm = fontMetrics();
        int w = fm.horizontalAdvance(displayText());
        w = qMin(w, fm.horizontalAdvance(QString(kWidestChars, QChar(0x56FD))));
        if (sizedChars() > 0)
            w = qMax(w, fm.horizontalAdvance(QString(sizedChars(), QLatin1Char('0'))));
        // The frame, padding and margins as the line edit lays out its text.
        const QMargins tm = textMargins();
        const QMargins cm = contentsMargins();
        QStyleOptionFrame opt;
        opt.initFrom(this);
        opt.rect = contentsRect();
        opt.lineWidth = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, this) : 0;
        opt.state |= QStyle::State_Sunken;
        const QSize inner(w + 2 * 2 + tm.left() + tm.right() + cm.left() + cm.right() + 2, fm.height());
        return style()->sizeFromContents(QStyle::CT_LineEdit, &opt, inner, this).width();
    }

    int m_chars;
};

// Keys and pastes meet a field's rules here: the edit becomes the text the
// field takes (fieldinput::taken), so that a pasted name over two lines
// reads as one and an eleventh digit of a price is not taken.
class TakenText : public QValidator {
public:
    TakenText(FieldSpec field, QObject* parent) : QValidator(parent), m_spec(std::move(field)) {}
    State validate(QString& input, int& pos) const override {
        const QString taken = fieldinput::taken(m_spec, input);
        if (taken != input) {
            // The cursor stays after what was typed, as the text before it is taken.
            pos = qMin(int(fieldinput::taken(m_spec, input.left(pos)).size()), int(taken.size()));
            input = taken;
        }
        return Acceptable;
    }

private:
    FieldSpec m_spec;
};

// The width a list needs to show its widest item, at most about twelve
// characters: a longer product name is cut at its end as the list shows it.
int listWidth(QComboBox* c, const QStringList& items) {
    c->ensurePolished(); // the window's style sheet sets the list's font
    const QFontMetrics fm = c->fontMetrics();
    int w = 0;
    for (const QString& item : items)
        w = qMax(w, fm.horizontalAdvance(item));
    w = qMin(w, fm.horizontalAdvance(QString(12, QChar(0x56FD))));
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = c->isEditable();
    opt.frame = c->hasFrame();
    return c->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, QSize(w + 4, fm.height()), c).width();
}

} // namespace

QString cssColor(quint32 rgb) { return QStringLiteral("#%1").arg(rgb & 0xFFFFFF, 6, 16, QLatin1Char('0')); }

namespace {

// The background a row of the table gives its control, "" for the window's.
QString tintSheet(const FieldSpec& s) {
    if (s.background == 0xFFFFFF || s.kind == FieldKind::button) return QString();
    return QStringLiteral("background-color: %1;").arg(cssColor(s.background));
}

// The window's style sheet gives a frozen control its look (app/StyleView.cpp).
void setFrozenLook(QWidget* w, bool frozen) {
    if (w->property("frozen").toBool() == frozen) return;
    w->setProperty("frozen", frozen);
    w->style()->unpolish(w);
    w->style()->polish(w);
    w->update();
}

} // namespace

FormBinder::FormBinder(Fields* fields, FormTable table, QObject* parent)
    : QObject(parent), m_fields(fields), m_table(std::move(table)) {
    connect(m_fields, &Fields::changed, this, &FormBinder::refresh);
    connect(m_fields, &Fields::focusRequested, this, [this](const QString& name) {
        if (QWidget* w = widget(name))
            w->setFocus(Qt::OtherFocusReason);
    });
    connect(m_fields, &Fields::sendingChanged, this, &FormBinder::followSending);
}

const FieldSpec* FormBinder::entry(const QString& name) const {
    for (const FieldSpec& s : m_table)
        if (s.name == name)
            return &s;
    return nullptr;
}

QWidget* FormBinder::create(const QString& name, QWidget* parent) {
    const FieldSpec* s = entry(name);
    if (!s)
        return nullptr;
    QWidget* w = nullptr;
    switch (s->kind) {
    case FieldKind::text:
    case FieldKind::password: {
        auto* e = new FieldEdit(s->chars, parent);
        if (s->kind == FieldKind::password)
            e->setEchoMode(QLineEdit::Password);
        e->setReadOnly(s->readOnly);
        // A computed or stored value is read, not typed: Tab passes it by.
        if (s->readOnly) e->setFocusPolicy(Qt::ClickFocus);
        e->setPlaceholderText(s->placeholder);
        w = e;
        break;
    }
    case FieldKind::list:
        w = new QComboBox(parent);
        break;
    case FieldKind::check:
        w = new QCheckBox(s->label, parent);
        break;
    case FieldKind::area: {
        auto* b = new QTextBrowser(parent);
        b->setOpenExternalLinks(true);
        w = b;
        break;
    }
    case FieldKind::button:
        // The key that presses it stands on it.
        w = new QPushButton(s->key.isEmpty() ? s->label : s->label + QStringLiteral("［%1］").arg(s->key), parent);
        if (!s->key.isEmpty()) w->setAccessibleName(s->label);
        break;
    case FieldKind::label:
        w = new QLabel(parent);
        static_cast<QLabel*>(w)->setWordWrap(true);
        // What a label field shows is a value, not markup.
        static_cast<QLabel*>(w)->setTextFormat(Qt::PlainText);
        break;
    }
    w->setObjectName(name);
    // A list without a label of its own is named by an unseen one with its
    // spoken name (a screen reader names a list by its label).
    const QString labelText = s->label.isEmpty() && s->kind == FieldKind::list ? s->spoken : s->label;
    if (!labelText.isEmpty() && s->kind != FieldKind::button && s->kind != FieldKind::check &&
        s->kind != FieldKind::label) {
        auto* l = new QLabel(labelText, parent);
        l->setObjectName(name + QStringLiteral("_label"));
        l->setBuddy(w);
        m_labels.insert(name, l);
    }
    bind(w, *s);
    return w;
}

void FormBinder::createAll(QWidget* parent) {
    for (const FieldSpec& s : m_table)
        if (!m_widgets.contains(s.name))
            create(s.name, parent);
    applyTabOrder();
}

void FormBinder::bindExisting(QWidget* root) {
    for (const FieldSpec& s : m_table)
        if (QWidget* w = root->findChild<QWidget*>(s.name))
            bind(w, s);
    applyTabOrder();
}

namespace {
bool inLayout(const QLayout* layout, const QWidget* w) {
    if (!layout)
        return false;
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == w || (item->layout() && inLayout(item->layout(), w)))
            return true;
    }
    return false;
}
} // namespace

void FormBinder::dropUnplacedLabels() {
    for (auto it = m_labels.begin(); it != m_labels.end();) {
        QLabel* l = it->data();
        if (l && !(l->parentWidget() && inLayout(l->parentWidget()->layout(), l))) {
            // A screen reader names a list by its label, not by its name:
            // the list keeps its label, unseen, beside it.
            QWidget* w = widget(it.key());
            if (qobject_cast<QComboBox*>(w) && w->parentWidget()) {
                l->setParent(w->parentWidget());
                l->hide();
                if (const FieldSpec* s = entry(it.key()); s && !s->spoken.isEmpty())
                    l->setText(s->spoken);
            } else {
                delete l;
            }
            it = m_labels.erase(it);
        } else {
            ++it;
        }
    }
}

void FormBinder::place(QGridLayout* g, std::initializer_list<GridPlace> places) const {
    for (const GridPlace& p : places) {
        const QString name = QLatin1String(p.name);
        QWidget* w = widget(name);
        if (!w)
            continue;
        int column = p.column;
        if (QLabel* l = label(name))
            g->addWidget(l, p.row, column++);
        g->addWidget(w, p.row, column, 1, p.span, p.align);
    }
}

void FormBinder::applyTabOrder() {
    QWidget* prev = nullptr;
    for (const FieldSpec& s : m_table) {
        QWidget* w = widget(s.name);
        if (!w || s.kind == FieldKind::label)
            continue;
        if (prev)
            QWidget::setTabOrder(prev, w);
        prev = w;
    }
}

bool FormBinder::entersMove(const FieldSpec& s) {
    switch (s.kind) {
    case FieldKind::text:
    case FieldKind::password:
    case FieldKind::list:
        return !s.readOnly && !s.ownEnter;
    default:
        return false;
    }
}

void FormBinder::moveOn(QWidget* from) {
    // As Tab would: the next field of the tab order, passing by what Tab passes by.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(from, &tab);
}

int FormBinder::windowY(QWidget* w) const {
    QWidget* top = w->window();
    return top->mapFromGlobal(QCursor::pos()).y();
}

void FormBinder::bind(QWidget* w, const FieldSpec& s) {
    m_widgets.insert(s.name, w);
    const QString name = s.name;
    // A screen reader names a field by its label; a button or check box
    // already says its own text.
    if (w->accessibleName().isEmpty() && !s.spoken.isEmpty())
        w->setAccessibleName(s.spoken);
    else if (w->accessibleName().isEmpty() && !s.label.isEmpty() && s.kind != FieldKind::button &&
             s.kind != FieldKind::check && s.kind != FieldKind::label)
        w->setAccessibleName(s.label);
    if (s.imeOff) {
        platform::inputMethodOff(w);
    }
    if (const QString tint = tintSheet(s); !tint.isEmpty()) w->setStyleSheet(tint);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (s.kind == FieldKind::text || s.kind == FieldKind::password)
            e->setValidator(new TakenText(s, e));
        if (s.maxLength > 0)
            e->setMaxLength(s.maxLength);
        if (s.readOnly) {
            e->setReadOnly(true);
            e->setFocusPolicy(Qt::ClickFocus);
        }
        // Any change that is not the binder's own counts as the user's: text
        // set by an assistive tool arrives without a key press, and a pasted
        // or set text past the key rules. The field shows, and the model
        // gets, the text as the field takes it.
        const FieldSpec rule = s;
        connect(e, &QLineEdit::textChanged, this, [this, name, rule, e](const QString& t) {
            if (m_updating) return;
            const QString taken = fieldinput::taken(rule, t);
            if (taken != t) {
                const int cursor = qMin(e->cursorPosition(), int(taken.size()));
                m_updating = true;
                e->setText(taken);
                e->setCursorPosition(cursor);
                m_updating = false;
            }
            m_fields->userEdit(name, taken);
        });
        const bool moves = entersMove(s);
        connect(e, &QLineEdit::returnPressed, this, [this, name, moves, e] {
            m_fields->userEnter(name);
            if (moves) moveOn(e);
        });
        e->installEventFilter(this);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        if (s.visibleRows > 0)
            c->setMaxVisibleItems(s.visibleRows);
        connect(c, &QComboBox::activated, this, [this, name](int i) { m_fields->userChoose(name, i); });
        c->installEventFilter(this);
    } else if (auto* b = qobject_cast<QPushButton*>(w)) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, name, b] { m_fields->userPress(name, windowY(b)); });
        b->installEventFilter(this);
    } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        connect(cb, &QCheckBox::clicked, this, [this, name](bool on) {
            m_fields->userEdit(name, on ? QStringLiteral("1") : QStringLiteral("0"));
        });
    }
    refresh(name);
}

bool FormBinder::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w)
        return false;
    if (event->type() == QEvent::FocusOut) {
        m_fields->userLeave(w->objectName());
        // Left, a field shows its text from the first character again.
        if (auto* e = qobject_cast<QLineEdit*>(w))
            e->setCursorPosition(0);
    } else if (event->type() == QEvent::KeyPress && !qobject_cast<QLineEdit*>(w)) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            m_fields->userEnter(w->objectName());
            // A closed list moves on as a text does (an open one takes its
            // Enter in its popup and never comes here).
            const FieldSpec* s = entry(w->objectName());
            if (qobject_cast<QComboBox*>(w) && s && entersMove(*s)) moveOn(w);
            return true;
        }
    }
    return false;
}

void FormBinder::followSending(bool sending) {
    QWidget* focus = QApplication::focusWidget();
    // The view the form lies in holds the focus while the control that had
    // it is disabled: Qt would pass it down the chain, into the screen under
    // this one.
    auto* holder = qobject_cast<QWidget*>(parent());
    if (sending) {
        m_focusAtSend = nullptr;
        for (const auto& w : std::as_const(m_widgets))
            if (w && w == focus) m_focusAtSend = focus;
    }
    m_frozen.clear();
    for (const FieldSpec& s : std::as_const(m_table)) {
        QWidget* w = widget(s.name);
        if (!w) continue;
        const bool frozen = sending && !s.whileSending;
        if (auto* e = qobject_cast<QLineEdit*>(w)) {
            // Read-only, not disabled: it keeps the focus and its text can
            // still be selected and copied. A field that is read, never
            // typed, stays read-only and takes the look with the rest, so
            // that the whole form reads as held.
            if (!s.readOnly) e->setReadOnly(frozen);
            // The frozen look is the window's; the row's tint comes back after.
            if (const QString tint = tintSheet(s); !tint.isEmpty())
                e->setStyleSheet(frozen ? QString() : tint);
            setFrozenLook(e, frozen);
        } else if (s.readOnly) {
            continue;
        } else if (s.kind == FieldKind::list || s.kind == FieldKind::check || s.kind == FieldKind::button) {
            if (frozen) {
                m_frozen.insert(s.name);
                if (w == focus && holder) holder->setFocus(Qt::OtherFocusReason);
            }
            setFrozenLook(w, frozen);
            w->setEnabled(m_fields->enabled(s.name) && !frozen);
        }
    }
    if (!sending && m_focusAtSend) {
        QWidget* back = m_focusAtSend;
        m_focusAtSend = nullptr;
        if (back->isVisible() && back->isEnabled()) back->setFocus(Qt::OtherFocusReason);
    }
}

void FormBinder::refresh(const QString& name) {
    QWidget* w = widget(name);
    if (!w)
        return;
    m_updating = true;
    const QString v = m_fields->value(name);
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (e->text() != v) {
            e->setText(v);
            // Set from outside, the text shows from its first character,
            // not scrolled to its end.
            if (!e->hasFocus())
                e->setCursorPosition(0);
        }
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        const QStringList items = m_fields->items(name);
        QStringList now;
        for (int i = 0; i < c->count(); ++i)
            now << c->itemText(i);
        if (now != items) {
            c->clear();
            c->addItems(items);
            // As wide as its longest item, up to a point: a year list is
            // never squashed to 「年」.
            c->setMinimumWidth(listWidth(c, items));
        }
        if (c->currentIndex() != m_fields->index(name))
            c->setCurrentIndex(m_fields->index(name));
    } else if (auto* cb = qobject_cast<QCheckBox*>(w)) {
        cb->setChecked(v == QLatin1String("1"));
    } else if (auto* tb = qobject_cast<QTextBrowser*>(w)) {
        if (tb->property("kadenHtml").toString() != v) {
            tb->setProperty("kadenHtml", v);
            tb->setHtml(v);
        }
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        QString shown = v;
        shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        l->setText(shown);
    }
    w->setEnabled(m_fields->enabled(name) && !m_frozen.contains(name));
    const bool vis = m_fields->visible(name);
    if (w->isVisibleTo(w->parentWidget()) != vis && w->parentWidget())
        w->setVisible(vis);
    if (QLabel* l = label(name))
        l->setVisible(vis);
    const quint32 color = m_fields->textColor(name);
    if (color != 0 && qobject_cast<QLabel*>(w))
        w->setStyleSheet(QStringLiteral("color: %1;").arg(cssColor(color)));
    m_updating = false;
}

} // namespace kaden

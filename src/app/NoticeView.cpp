#include "NoticeView.h"

#include "SoftShadow.h"

#include "FormView.h"
#include "NoticeBox.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaden {

namespace {

// A notice is an alert to a screen reader, read out by its text when it
// appears.
class NoticeAccessible : public QAccessibleWidget {
public:
    explicit NoticeAccessible(QWidget* w) : QAccessibleWidget(w, QAccessible::AlertMessage) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name)
            if (auto* v = qobject_cast<NoticeView*>(widget()))
                return v->textLabel()->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* noticeInterface(const QString& className, QObject* object) {
    // The factory is asked about other widget classes too; returning nullptr leaves those to Qt's
    // own interfaces.
    if (className == QLatin1String(NoticeView::staticMetaObject.className()) && object && object->isWidgetType())
        return new NoticeAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

// What a notice must leave in sight: the field being typed in (the one a
// notice is about) and what a view marks, such as a done panel's heading.
QList<QRect> keptClear(const QWidget* notice) {
    QList<QRect> out;
    const QWidget* host = notice->parentWidget();
    auto add = [&](const QWidget* w) {
        // Skips widgets that are hidden or in another window, and the notice with its own
        // children, which would otherwise push it away from itself.
        if (w && w->isVisible() && w->window() == notice->window() && w != notice && !notice->isAncestorOf(w))
            out << QRect(host->mapFromGlobal(w->mapToGlobal(QPoint())), w->size());
    };
    QWidget* focus = QApplication::focusWidget();
    if (qobject_cast<QLineEdit*>(focus) || qobject_cast<QComboBox*>(focus))
        add(focus);
    for (const QWidget* w : notice->window()->findChildren<QWidget*>())
        if (w->property("keepClearOfNotices").toBool())
            add(w);
    return out;
}

} // namespace

NoticeView::NoticeView(NoticeBox* box, QWidget* parent) : QFrame(parent), m_box(box) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(noticeInterface);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    setObjectName(box->instanceName());
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("notice", true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 18, 24, 16);
    lay->setSpacing(12);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("tyuitext"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    lay->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_ok = new QPushButton(box->okLabel(), this);
    m_ok->setObjectName(QStringLiteral("okdabutton"));
    m_ok->setMinimumWidth(120);
    m_ok->installEventFilter(this);
    row->addWidget(m_ok);
    lay->addLayout(row);
    SoftShadow::attach(this, 12, QPoint(0, 4), QColor(0, 0, 0, 90), 12);
    connect(m_ok, &QPushButton::pressed, box, &NoticeBox::pressOk);
    connect(box, &NoticeBox::changed, this, &NoticeView::update);
    hide();
    // Made for a box already on show: shown as it is.
    if (box->phase() != NoticeBox::Phase::hidden)
        update();
}

bool NoticeView::eventFilter(QObject* o, QEvent* e) {
    if (o == m_ok && e->type() == QEvent::Enter && m_box)
        m_box->pointerOnOk();
    // The event is only observed; returning true would keep it from the button and its hover look.
    return false;
}

void NoticeView::place() {
    if (!m_box || !parentWidget())
        return;
    const int w = qMin(parentWidget()->width() - 40, 720);
    setFixedWidth(w);
    // As tall as the wrapped text needs at this width, in the type the text
    // was just given (adjustSize() measures it at its preferred width).
    m_text->ensurePolished();
    layout()->invalidate();
    resize(w, layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(w) : sizeHint().height());
    const int maxY = qMax(0, parentWidget()->height() - height() - 10);
    QRect r((parentWidget()->width() - w) / 2, qMin(m_box->y(), maxY), w, height());
    // Off what it must leave in sight: to the nearer side where it fits.
    const QList<QRect> clear = keptClear(this);
    for (int pass = 0; pass < 3; ++pass) {
        bool moved = false;
        for (const QRect& c : clear) {
            if (!r.intersects(c))
                continue;
            const int below = c.bottom() + 9, above = c.top() - 8 - r.height();
            const bool belowFits = below + r.height() <= parentWidget()->height(), aboveFits = above >= 0;
            if (!belowFits && !aboveFits)
                continue;
            const bool goBelow = belowFits && (!aboveFits || below - r.top() <= r.top() - above);
            r.moveTop(goBelow ? below : above);
            moved = true;
        }
        if (!moved)
            break;
    }
    move(r.topLeft());
}

void NoticeView::update() {
    if (!m_box)
        return;
    m_ok->setText(m_box->okLabel());
    QString text = m_box->tyuitext();
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_text->setText(text);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 15pt;").arg(cssColor(m_box->color())));
    switch (m_box->phase()) {
    case NoticeBox::Phase::hidden:
        hide();
        // Forgetting the text lets the same notice be announced again the next time it appears.
        m_spoken.clear();
        break;
    case NoticeBox::Phase::shown:
        setWindowOpacity(1.0);
        place();
        // Announces on appearing or on new text, so a repeated changed() with the same text is not
        // read out twice.
        if (!isVisible() || m_spoken != text) {
            show();
            raise();
            // Read out by a screen reader as it appears.
            m_spoken = text;
            QAccessibleEvent alert(this, QAccessible::Alert);
            QAccessible::updateAccessibility(&alert);
        }
        raise();
        break;
    case NoticeBox::Phase::closing:
        break; // the closing run is short; hidden when it ends
    }
}

} // namespace kaden

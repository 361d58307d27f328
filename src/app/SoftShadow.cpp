#include "SoftShadow.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPaintEvent>

namespace kaden {

SoftShadow* SoftShadow::attach(QWidget* card, int blur, QPoint offset, QColor color, int radius) {
    return new SoftShadow(card, blur, offset, color, radius);
}

SoftShadow::SoftShadow(QWidget* card, int blur, QPoint offset, QColor color, int radius)
    : QWidget(card->parentWidget()), m_card(card), m_blur(qMax(1, blur)), m_offset(offset), m_color(color),
      m_radius(radius) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::NoFocus);
    // Goes with the card, though it stands beside it.
    connect(card, &QObject::destroyed, this, &QObject::deleteLater);
    card->installEventFilter(this);
    follow();
}

QRect SoftShadow::shadowRect() const {
    return m_card->geometry().translated(m_offset).adjusted(-m_blur, -m_blur, m_blur, m_blur);
}

void SoftShadow::follow() {
    if (!m_card->parentWidget()) {
        hide();
        return;
    }
    if (parentWidget() != m_card->parentWidget()) setParent(m_card->parentWidget());
    setGeometry(shadowRect());
    setVisible(m_card->isVisible());
    stackUnder(m_card);
}

bool SoftShadow::eventFilter(QObject* o, QEvent* e) {
    if (o == m_card) {
        switch (e->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
        case QEvent::ParentChange:
            follow();
            break;
        default:
            break;
        }
    }
    return false;
}

void SoftShadow::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setClipRegion(e->region());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Nested rounded rectangles, the widest first, each adding a little of
    // the colour: the shadow darkens towards the card's edge as a blur does.
    constexpr int kSteps = 8;
    const QRectF card = QRectF(rect()).adjusted(m_blur, m_blur, -m_blur, -m_blur);
    for (int i = kSteps; i >= 1; --i) {
        const qreal grow = qreal(m_blur) * i / kSteps;
        // Each ring's share: together about the colour's alpha at the edge.
        const qreal t = 1.0 - qreal(i - 1) / kSteps;
        QColor c = m_color;
        c.setAlphaF(m_color.alphaF() * 2.0 * t / (kSteps + 1));
        p.setBrush(c);
        p.drawRoundedRect(card.adjusted(-grow, -grow, grow, grow), m_radius + grow, m_radius + grow);
    }
}

} // namespace kaden

#include "WaitingIndicator.h"

#include "app/NoticeView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextEdit>

#include <algorithm>
#include <climits>

namespace kaden {

namespace {

constexpr int kMargin = 12; // from the window's edges
constexpr int kGap = 6;     // from what it keeps clear of

bool isControl(const QWidget* w) {
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QAbstractItemView*>(w);
}

// Paints its whole rectangle: what lies under it is out of sight.
bool paintsOver(const QWidget* w) {
    return w->testAttribute(Qt::WA_OpaquePaintEvent) || w->autoFillBackground();
}

// Where a label's text stands in it: a title stretched over its bar
// leaves the rest of the bar free. A wrapped or rich text takes the whole
// label.
QRect textRect(const QLabel* l) {
    const QRect room = l->contentsRect();
    if (l->wordWrap() || l->textFormat() == Qt::RichText ||
        (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text())))
        return room;
    const QSize need = l->fontMetrics().size(0, l->text());
    return QStyle::alignedRect(l->layoutDirection(), l->alignment(), need, room) & room;
}

// The part of `within` (w's coordinates) a user can see, in the window's
// coordinates: cut to w's ancestors (a scrolled page shows part of its
// fields) and empty where a widget stacked above it, opaque, covers it
// whole (a screen over its parent).
QRect seenPart(const QWidget* w, const QRect& within, const QWidget* window) {
    QRect r = within;
    for (const QWidget* a = w; a != window; a = a->parentWidget()) {
        const QWidget* p = a->parentWidget();
        if (!p) return {};
        r = r.translated(a->pos()) & p->rect();
        if (r.isEmpty()) return {};
        const QObjectList& siblings = p->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(a)) + 1; i < siblings.size(); ++i) {
            const auto* s = qobject_cast<const QWidget*>(siblings[i]);
            if (s && !s->isWindow() && s->isVisible() && paintsOver(s) && s->geometry().contains(r)) return {};
        }
    }
    return r;
}

struct Span {
    int from, to; // inclusive
};

// The best place on the line at y for a box of width w, clear of `keep`:
// the x nearest `wantX`, or INT_MIN where the line has no room.
int bestX(int y, const QSize& box, int width, int wantX, const QList<QRect>& keep) {
    QList<Span> blocked;
    for (const QRect& r : keep)
        if (r.top() - kGap < y + box.height() && r.bottom() + kGap >= y)
            blocked.append({r.left() - kGap, r.right() + kGap});
    std::sort(blocked.begin(), blocked.end(), [](const Span& a, const Span& b) { return a.from < b.from; });
    int best = INT_MIN;
    const auto consider = [&](int from, int to) {
        if (to - from + 1 < box.width()) return;
        const int x = std::clamp(wantX, from, to - box.width() + 1);
        if (best == INT_MIN || std::abs(x - wantX) < std::abs(best - wantX)) best = x;
    };
    int free = kMargin;
    for (const Span& s : blocked) {
        if (s.from > free) consider(free, s.from - 1);
        free = std::max(free, s.to + 1);
    }
    consider(free, width - kMargin - 1);
    return best;
}

} // namespace

WaitingIndicator::WaitingIndicator(QWidget* window) : QLabel(QStringLiteral("通信中…"), window) {
    setObjectName(QStringLiteral("waitingIndicator"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

WaitingIndicator::InSight WaitingIndicator::inSight(const QWidget* window, const QWidget* except) {
    InSight out;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->isVisible() || w == except || (except && except->isAncestorOf(w))) continue;
        const bool notice = qobject_cast<const NoticeView*>(w);
        const auto* label = qobject_cast<const QLabel*>(w);
        if (!notice && !isControl(w) && !(label && !label->text().isEmpty())) continue;
        const bool text = label && !notice;
        const QRect r = seenPart(w, text ? textRect(label) : w->rect(), window);
        if (r.isEmpty()) continue;
        (text ? out.texts : out.controls).append(r);
    }
    return out;
}

QRect WaitingIndicator::place(const QSize& window, const QSize& box, const InSight& keep) {
    const int wantX = window.width() - kMargin - box.width();
    const int wantY = window.height() - kMargin - box.height();
    const QRect corner(QPoint(wantX, wantY), box);
    if (wantX < kMargin || wantY < kMargin) return corner;
    const QList<QRect> all = keep.controls + keep.texts;
    // The lines a box can stand on: the window's bottom and top, and just
    // below or above anything it keeps clear of.
    const QList<int> edges = {wantY, kMargin};
    const QList<int> lines = [&] {
        QList<int> ys = edges;
        for (const QRect& r : all) ys << r.bottom() + 1 + kGap << r.top() - kGap - box.height();
        return ys;
    }();
    // Clear of texts too where that can be, first along the edges.
    for (const QList<QRect>* clear : {&all, &keep.controls})
        for (const QList<int>* ys : {&edges, &lines}) {
            QRect best;
            int bestCost = INT_MAX;
            for (int y : *ys) {
                if (y < kMargin || y > wantY) continue;
                const int x = bestX(y, box, window.width(), wantX, *clear);
                if (x == INT_MIN) continue;
                const int cost = (wantX - x) + (wantY - y);
                if (cost < bestCost) {
                    bestCost = cost;
                    best = QRect(QPoint(x, y), box);
                }
            }
            if (bestCost != INT_MAX) return best;
        }
    return corner;
}

void WaitingIndicator::showWaiting(bool waiting) {
    if (!waiting) {
        hide();
        m_placedIn = QSize();
        return;
    }
    QWidget* window = parentWidget();
    adjustSize();
    const InSight keep = inSight(window, this);
    const auto clear = [&](const QRect& r) {
        const QRect around = r.adjusted(-kGap, -kGap, kGap, kGap);
        for (const QList<QRect>* list : {&keep.controls, &keep.texts})
            for (const QRect& k : *list)
                if (around.intersects(k)) return false;
        return true;
    };
    if (m_placedIn != window->size() || !clear(geometry())) {
        setGeometry(place(window->size(), size(), keep));
        m_placedIn = window->size();
    }
    show();
    raise();
}

} // namespace kaden

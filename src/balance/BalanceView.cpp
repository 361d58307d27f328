/*
 * Lays out the balance screen and keeps it in step with its BalanceScreen model. The constructor
 * creates the form's widgets, places them in a side card and a main column, and builds the month
 * panel with one BalanceRowView per month. Data flows one way: the model's signals call refresh,
 * which pulls the name, the panel's visibility and the rows. Clicks and hovering go the other way,
 * from a row to the model, and come back as a changed signal. Resizing only switches the
 * arrangement between side by side and stacked.
 */
#include "BalanceView.h"

#include "BalanceScreen.h"

#include "app/ViewHelpers.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

namespace kaden {

// Column widths shared by the heading line and the rows.
namespace {
constexpr int kMonthWidth = 64;
constexpr int kButtonWidth = 120;

// The object name is what the card's stylesheet selects on, so renaming a cell loses its font
// size. Heading cells pass an empty name and stay outside those rules.
QLabel* cell(const QString& name, QWidget* parent, Qt::Alignment align) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText); // the head office's figures, never markup
    l->setAlignment(align | Qt::AlignVCenter);
    return l;
}

// Heading and rows both go through here, which keeps the figures under their titles. Month and
// button are fixed and the rest is shared 2:3:3, so 800 spare pixels split into about 200, 300 and
// 300. The alignment also needs equal side margins and spacing in both layouts: 12 left, 8 right,
// 12 between.
void columns(QHBoxLayout* h, QWidget* month, QWidget* kaisu, QWidget* seikyu, QWidget* zankin, QWidget* button) {
    month->setFixedWidth(kMonthWidth);
    h->addWidget(month);
    h->addWidget(kaisu, 2);
    h->addWidget(seikyu, 3);
    h->addWidget(zankin, 3);
    button->setFixedWidth(kButtonWidth);
    h->addWidget(button);
}
} // namespace

// One month row `var` + n: the month, bills issued, amount billed, balance
// open and the statement button, with the pink highlight bar behind it
// while the pointer is over the button.
class BalanceRowView : public QWidget {
public:
    // n is the month from 1 to 12 and is passed to the model unchanged. The model pointer is not
    // owned, and the row uses it in painting too, so it must outlive the row's use.
    BalanceRowView(BalanceScreen* model, int n, QWidget* parent) : QWidget(parent), m_model(model), m_n(n) {
        setObjectName(QStringLiteral("var%1").arg(n));
        setAttribute(Qt::WA_StyledBackground, false);
        auto* h = new QHBoxLayout(this);
        h->setContentsMargins(12, 3, 8, 3);
        h->setSpacing(12);
        m_no = cell(QStringLiteral("no"), this, Qt::AlignLeft);
        m_kaisu = cell(QStringLiteral("kaisu"), this, Qt::AlignRight);
        m_seikyu = cell(QStringLiteral("seikyu"), this, Qt::AlignRight);
        m_zankin = cell(QStringLiteral("zankin"), this, Qt::AlignRight);
        m_button = new QPushButton(QStringLiteral("明細"), this);
        m_button->setObjectName(QStringLiteral("meisaibutton"));
        m_button->setProperty("rowButton", true);
        m_button->setAutoDefault(false);
        // The filter sits on the button, not the row, because only the pointer over the button
        // lights the bar.
        m_button->installEventFilter(this);
        columns(h, m_no, m_kaisu, m_seikyu, m_zankin, m_button);
        connect(m_button, &QPushButton::clicked, this, [this] {
            // The height passed on is the button's top edge in window coordinates, not the mouse
            // position, so a press from the keyboard supplies a height as well.
            m_model->onStatementPressed(m_n, m_button->mapTo(window(), QPoint(0, 0)).y());
        });
    }
    void showRow(const balance::MonthRow& r) {
        m_no->setText(r.no + QStringLiteral("月"));
        m_kaisu->setText(r.kaisu);
        m_seikyu->setText(r.seikyu);
        m_zankin->setText(r.zankin);
        // The bar is painted by the row itself, so the row needs its own repaint even when no
        // label text has changed.
        update();
    }
    QPushButton* button() const { return m_button; }

protected:
    // Enter and Leave are only observed. The base class's result is returned so that the button
    // still receives them and its hover style keeps working.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::Enter)
            m_model->onStatementHover(m_n, true);
        else if (e->type() == QEvent::Leave)
            m_model->onStatementHover(m_n, false);
        return QWidget::eventFilter(watched, e);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Inset by one pixel on each side, so a row of 700 by 40 draws a shape of 698 by 38 and
        // the rounded edge is not clipped.
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(Qt::NoPen);
        p.setBrush(m_n % 2 ? QColor(0xFFFFFF) : QColor(0xF6F8FB));
        p.drawRoundedRect(r, 6, 6);
        // The highlight is painted over the base colour, so the base has to come first. The model
        // is asked at paint time and the row stores no hover state of its own.
        if (!m_model->barShown(m_n))
            return;
        p.setBrush(QColor(255, 214, 231));
        p.drawRoundedRect(r, 6, 6);
        p.setBrush(QColor(236, 72, 153));
        // A strip 4 pixels wide at the left edge, kept 3 pixels short of the shape's top and
        // bottom.
        p.drawRoundedRect(QRectF(r.left(), r.top() + 3, 4, r.height() - 6), 2, 2);
    }

private:
    BalanceScreen* m_model;
    int m_n;
    QLabel *m_no, *m_kaisu, *m_seikyu, *m_zankin;
    QPushButton* m_button;
};

BalanceView::BalanceView(BalanceScreen* model, QWidget* parent) : ScreenView(model, parent), m_model(model) {
    // Must come first: the card and panel builders below fetch their widgets from this form.
    makeForm(BalanceScreen::formTable());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* subtitle = nullptr;
    outer->addWidget(makeTitleBar(QStringLiteral("残高照会"), this, &subtitle));
    m_subtitle = static_cast<QLabel*>(subtitle);

    // A window lower than the twelve rows (a short screen, large scaling)
    // scrolls them rather than squeezing them over each other.
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("page"));
    m_body = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_body->setContentsMargins(16, 12, 16, 12);
    m_body->setSpacing(14);
    outer->addWidget(view::scrolling(body, this), 1);

    m_side = buildSideCard();
    m_side->setParent(body);
    // The side card has to be item 0 and the main column item 1 of m_body, since arrange sets the
    // stretch by these positions.
    m_body->addWidget(m_side);

    auto* main = new QWidget(body);
    auto* mv = new QVBoxLayout(main);
    mv->setContentsMargins(0, 0, 0, 0);
    mv->setSpacing(8);
    QWidget* heading = form()->widget(QStringLiteral("hyouzi"));
    heading->setProperty("role", QStringLiteral("heading"));
    mv->addWidget(heading);
    QWidget* noData = form()->widget(QStringLiteral("hyouzi2"));
    noData->setProperty("role", QStringLiteral("message"));
    mv->addWidget(noData);
    m_panel = buildMonthPanel();
    m_panel->setParent(main);
    mv->addWidget(m_panel);
    mv->addStretch(1);
    m_body->addWidget(main, 1);

    connect(model, &Screen::changed, this, &BalanceView::refresh);
    connect(model, &Screen::stateChanged, this, &BalanceView::refresh);
    // The first call always arranges because m_arranged is still false, although m_wide already
    // starts as true. The refresh after it shows what the model held before the signals were
    // connected.
    arrange(true);
    refresh();
}

QFrame* BalanceView::buildSideCard() {
    FormBinder* f = form();
    QFrame* c = view::card(this);
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(10);
    v->addWidget(f->label(QStringLiteral("nencombob")));
    v->addWidget(f->widget(QStringLiteral("nencombob")));
    auto* shown = new QHBoxLayout;
    shown->addWidget(view::roleLabel(QStringLiteral("表示中"), QStringLiteral("muted"), c));
    shown->addStretch(1);
    QWidget* year = f->widget(QStringLiteral("nendo"));
    year->setStyleSheet(QStringLiteral("font-size: 18pt; font-weight: bold; color: #1d4e89;"));
    shown->addWidget(year);
    shown->addWidget(view::roleLabel(QStringLiteral("年"), QString(), c));
    v->addLayout(shown);
    auto* hint = view::roleLabel(QStringLiteral("月ごとの請求件数・ご請求額・未清算残高です。"
                                                "「明細」で、その月の明細をブラウザで開きます。"),
                                 QStringLiteral("muted"), c);
    hint->setWordWrap(true);
    v->addWidget(hint);
    v->addStretch(1);
    QWidget* end = f->widget(QStringLiteral("owaributton"));
    view::setFlavor(end, QStringLiteral("secondary"));
    v->addWidget(end);
    return c;
}

QFrame* BalanceView::buildMonthPanel() {
    QFrame* c = view::card(this);
    c->setObjectName(QStringLiteral("card"));
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(14, 12, 14, 12);
    v->setSpacing(2);
    auto* head = new QWidget(c);
    auto* hh = new QHBoxLayout(head);
    hh->setContentsMargins(12, 0, 8, 4);
    hh->setSpacing(12);
    auto headCell = [head](const QString& text, Qt::Alignment a) {
        QLabel* l = cell(QString(), head, a);
        l->setText(text);
        l->setProperty("role", QStringLiteral("muted"));
        return l;
    };
    // An empty widget takes the fixed width of the button column; without it the titles would
    // spread to the right of their figures.
    auto* ghost = new QWidget(head);
    columns(hh, headCell(QStringLiteral("月"), Qt::AlignLeft), headCell(QStringLiteral("請求件数"), Qt::AlignRight),
            headCell(QStringLiteral("ご請求額（円）"), Qt::AlignRight),
            headCell(QStringLiteral("未清算残高（円）"), Qt::AlignRight), ghost);
    v->addWidget(head);
    for (int n = 1; n <= BalanceScreen::kMonths; ++n) {
        auto* r = new BalanceRowView(m_model, n, c);
        // Index i of m_rows holds month i + 1, which refresh relies on when it pairs rows with the
        // model's list.
        m_rows << r;
        v->addWidget(r);
    }
    // Balances are shown here, not settled: the button stays disabled.
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(0, 8, 0, 0);
    foot->addWidget(view::roleLabel(QStringLiteral("清算は本部で行います。"), QStringLiteral("muted"), c), 1);
    foot->addWidget(form()->widget(QStringLiteral("syoributton")));
    v->addLayout(foot);
    // The rules reach the rows because these are children of the card. The button rules apply only
    // where the rowButton property is true, which each row sets on its statement button.
    c->setStyleSheet(QStringLiteral(
        "QPushButton[rowButton=\"true\"] { font-size: 12pt; padding: 3px 10px; min-height: 22px;"
        " color: #009900; background: #eaf6ea; border: 1px solid #9fd39f; border-radius: 6px; }"
        "QPushButton[rowButton=\"true\"]:hover { background: #d8efd8; }"
        "QLabel#kaisu, QLabel#seikyu, QLabel#zankin, QLabel#no { font-size: 14pt; }"));
    return c;
}

void BalanceView::arrange(bool wideWindow) {
    // Resizing calls this for every new size, so the layout is touched only when the width crosses
    // the limit.
    if (m_arranged && wideWindow == m_wide)
        return;
    m_arranged = true;
    m_wide = wideWindow;
    m_body->setDirection(wideWindow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    if (wideWindow) {
        m_side->setFixedWidth(320);
        m_body->setStretch(0, 0);
    } else {
        // setFixedWidth sets both the minimum and the maximum, so both are released here;
        // otherwise the card would stay 320 wide above the rows.
        m_side->setMinimumWidth(0);
        m_side->setMaximumWidth(QWIDGETSIZE_MAX);
    }
    m_body->setStretch(1, 1);
}

void BalanceView::refresh() {
    m_subtitle->setText(m_model->namedawa);
    m_panel->setVisible(m_model->panelShown());
    const QList<balance::MonthRow>& rows = m_model->rows();
    for (int i = 0; i < m_rows.size(); ++i) {
        // Without a model row, as after a failed read, the month number stays and the figures are
        // blank: i = 4 shows "5月" with three empty cells.
        m_rows.at(i)->showRow(i < rows.size() ? rows.at(i) : balance::MonthRow{QString::number(i + 1), {}, {}, {}});
    }
}

void BalanceView::resizeEvent(QResizeEvent* e) {
    // The limit itself counts as wide: 1000 puts the card beside the rows, 999 above them.
    arrange(e->size().width() >= kWideFrom);
    ScreenView::resizeEvent(e);
}

} // namespace kaden

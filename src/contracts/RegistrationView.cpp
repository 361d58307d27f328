/*
 * Lays out the contract registration form and carries input between its controls and
 * RegistrationScreen. The constructor fetches the controls by name from the binder made from the
 * form table, arranges them in four cards, a row of actions and a done panel, and then connects
 * the model's signals. From then on refresh() brings the view in line with the model's state,
 * while presses and pointer moves on three fields reach the model through eventFilter(). The done
 * panel lies outside the layouts, so its geometry is set by hand.
 */
#include "RegistrationView.h"

#include <QApplication>

#include "RegistrationScreen.h"
#include "app/PrintSheet.h"
#include "app/ViewHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace kaden {

namespace {

// Makes one card and hands back its empty grid through gridOut for the caller to fill. The stretch
// under the grid takes the spare height, so a card beside a taller one keeps its fields at the
// top.
QFrame* card(const QString& heading, QWidget* parent, QGridLayout** gridOut) {
    auto* c = new QFrame(parent);
    c->setObjectName(QStringLiteral("card"));
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(16, 10, 16, 12);
    v->setSpacing(6);
    auto* h = new QLabel(heading, c);
    h->setProperty("role", QStringLiteral("heading"));
    v->addWidget(h);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(6);
    v->addLayout(g);
    v->addStretch(1);
    *gridOut = g;
    return c;
}

QLabel* unit(const QString& text, QWidget* parent) { return view::roleLabel(text, QStringLiteral("muted"), parent); }

} // namespace

RegistrationView::RegistrationView(RegistrationScreen* model, QWidget* parent)
    : ScreenView(model, parent), m_model(model) {
    FormBinder* f = makeForm(RegistrationScreen::formTable());
    // Controls are fetched by their name in the form table, so a name used below has to exist
    // there.
    auto w = [f](const char* name) { return f->widget(QLatin1String(name)); };
    auto l = [f](const char* name) { return f->label(QLatin1String(name)); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // makeTitleBar() fills this in, and showMember below writes to it as a QLabel, so it has to
    // stay a label.
    QWidget* subtitle = nullptr;
    outer->addWidget(makeTitleBar(QStringLiteral("保証契約の登録"), this, &subtitle));
    auto* cards = new view::CardFlow(this);
    cards->grid()->setContentsMargins(16, 12, 16, 12);
    cards->grid()->setHorizontalSpacing(14);
    cards->grid()->setVerticalSpacing(12);
    outer->addWidget(cards, 1);
    QWidget* body = cards->inner();

    // Customer.
    QGridLayout* g = nullptr;
    // card() points g at the new card's grid, so a card has to be made before its controls are
    // placed; a place() call moved above it would fill the card before.
    cards->add(card(QStringLiteral("お客様"), body, &g), 0, 0);
    // Addresses are long: the field takes the whole row, the map button sits
    // below it beside the phone number.
    f->place(g, {{"yobia", 0, 0},
                 {"kensakubutton", 0, 2, 2, Qt::AlignRight},
                 {"tname", 1, 0},
                 {"fkana", 1, 2},
                 {"yubin", 2, 0},
                 {"sumai", 3, 0, 3},
                 {"denwa", 4, 0},
                 {"tizubutton", 4, 2, 2, Qt::AlignRight},
                 {"bikou", 5, 0},
                 {"yobib", 5, 2}});
    // The button and the message share columns 2 and 3 in the row of `yubin`. The message has the
    // stretch, so it gets the spare width and the button keeps its size.
    auto* zipRow = new QHBoxLayout;
    zipRow->addWidget(w("yubinkakuninbutton"));
    zipRow->addWidget(w("yubinmes"), 1);
    g->addLayout(zipRow, 2, 2, 1, 2);
    g->setColumnStretch(1, 3);
    g->setColumnStretch(3, 2);
    w("yubinmes")->setProperty("role", QStringLiteral("message"));
    w("yubin")->setMaximumWidth(180);
    w("denwa")->setMaximumWidth(260);

    // Product.
    cards->add(card(QStringLiteral("商品"), body, &g), 0, 1);
    f->place(g, {{"zyumokucombo", 0, 0, 3},
                 {"hinme", 1, 0},
                 {"zyumokucombob", 2, 0, 3},
                 {"maker", 3, 0, 3},
                 {"keisi", 4, 0},
                 {"seiba", 4, 2},
                 {"kinga", 5, 0}});
    // The limit shows without its label, beside the product.
    g->addWidget(w("seigenwa"), 1, 2, 1, 2);
    g->addWidget(unit(QStringLiteral("円"), body), 5, 2);
    g->setColumnStretch(1, 2);
    g->setColumnStretch(3, 2);
    w("seigenwa")->setMaximumWidth(150);

    // Dates and period: each date is year, month, day; the application date
    // has its three lists beside the fields.
    cards->add(card(QStringLiteral("申込日と保証期間"), body, &g), 1, 0);
    // Builds one date row in the grid that g points to at the time of the call. The parts, their
    // units and the lists share one layout in column 1. A null list is skipped, but the gap before
    // the lists depends on lists[0] alone, so a row gives either three lists or three nulls.
    auto dateRow = [&](int row, QLabel* caption, const char* const(&parts)[3], const char* const(&lists)[3]) {
        g->addWidget(caption, row, 0);
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        static const char* const units[3] = {"年", "月", "日"};
        for (int i = 0; i < 3; ++i) {
            // Each part as wide as its digits need.
            QWidget* e = w(parts[i]);
            e->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            h->addWidget(e);
            h->addWidget(unit(QString::fromUtf8(units[i]), body));
            h->addSpacing(4);
        }
        // The lists after the fields, so that the dates line up row under row.
        if (lists[0]) h->addSpacing(14);
        for (int i = 0; i < 3; ++i) {
            if (!lists[i]) continue;
            w(lists[i])->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
            h->addWidget(w(lists[i]));
        }
        h->addStretch(1);
        g->addLayout(h, row, 1);
    };
    // The application date's caption; its lists are named by their own
    // (unseen) labels, 「申込日 年」 and so on.
    dateRow(0, view::roleLabel(QStringLiteral("申込日"), QString(), body), {"snenw", "stuki", "sniti"},
            {"nencombob", "tukicomboa", "niticomboa"});
    dateRow(1, l("hnitn"), {"hnitn", "hnitt", "hniti"}, {nullptr, nullptr, nullptr});
    g->addWidget(l("honen"), 2, 0);
    auto* periodRow = new QHBoxLayout;
    // Kept as a member because refresh() rewrites its text from periodLabel(); the cast needs
    // `playbutton` to stay a push button in the form table.
    m_period = static_cast<QPushButton*>(w("playbutton"));
    periodRow->addWidget(m_period);
    w("honen")->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    periodRow->addWidget(w("honen"));
    periodRow->addWidget(unit(QStringLiteral("年"), body));
    periodRow->addStretch(1);
    g->addLayout(periodRow, 2, 1);
    dateRow(3, l("hoyuu"), {"hoyuu", "hoyut", "hoyun"}, {nullptr, nullptr, nullptr});
    g->setColumnStretch(1, 1);

    // Fee and its split.
    cards->add(card(QStringLiteral("保証料"), body, &g), 1, 1);
    f->place(g, {{"hokin", 0, 0},
                 {"keisanbutton", 0, 2, 2},
                 {"yobid", 1, 0},
                 {"yobie", 1, 2},
                 {"yobi6", 2, 0},
                 {"yobic", 2, 2},
                 {"mszei", 3, 0},
                 {"sszei", 3, 2}});
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // Stretch factors of 11 and 9 share the width 55 to 45 between the left and right cards.
    cards->setColumnStretch(0, 11);
    cards->setColumnStretch(1, 9);

    // Member and the actions.
    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 0, 16, 12);
    actions->addWidget(l("kanri"));
    w("kanri")->setMaximumWidth(260);
    actions->addWidget(w("kanri"));
    actions->addWidget(l("sibid"));
    w("sibid")->setMaximumWidth(160);
    actions->addWidget(w("sibid"));
    actions->addStretch(1);
    w("cancelbutton")->setProperty("flavor", QStringLiteral("secondary"));
    actions->addWidget(w("cancelbutton"));
    actions->addWidget(w("jikkoubutton"));
    // setLayout() makes the controls already in the layout children of m_actions, which lets
    // refresh() disable them together. They are outside the cards' body, so disabling the body
    // does not reach them.
    m_actions = new QWidget(this);
    m_actions->setLayout(actions);
    outer->addWidget(m_actions);
    m_body = body;

    // Done panel over the whole form.
    m_done = new QWidget(this);
    m_done->setObjectName(QStringLiteral("owarimae"));
    m_done->setAttribute(Qt::WA_StyledBackground, true);
    // The selector names the object, so the dimming colour applies to the panel itself and not to
    // the card and buttons inside it.
    m_done->setStyleSheet(QStringLiteral("QWidget#owarimae { background: rgba(20, 40, 70, 120); }"));
    auto* dv = new QVBoxLayout(m_done);
    dv->addStretch(1);
    auto* doneCard = new QFrame(m_done);
    doneCard->setObjectName(QStringLiteral("card"));
    doneCard->setMaximumWidth(720);
    auto* dc = new QVBoxLayout(doneCard);
    dc->setContentsMargins(32, 24, 32, 24);
    dc->setSpacing(14);
    auto* dh = new QLabel(QStringLiteral("契約申込みを登録しました"), doneCard);
    dh->setProperty("role", QStringLiteral("heading"));
    dh->setProperty("keepClearOfNotices", true); // the notice of the outcome shows beside it, not over it
    dc->addWidget(dh);
    auto* who = new QHBoxLayout;
    who->addWidget(l("daresore"));
    who->addWidget(w("daresore"), 1);
    who->addWidget(l("idnow"));
    who->addWidget(w("idnow"));
    dc->addLayout(who);
    auto* next = new QLabel(QStringLiteral("続けて登録するか、終了してください。"), doneCard);
    next->setProperty("role", QStringLiteral("hint"));
    dc->addWidget(next);
    auto* db = new QHBoxLayout;
    db->addWidget(w("tudukebutton2"));
    db->addWidget(w("tudukebutton"));
    db->addStretch(1);
    w("syuryoubutton")->setProperty("flavor", QStringLiteral("secondary"));
    db->addWidget(w("syuryoubutton"));
    dc->addLayout(db);
    // The customer's copy of what was just registered.
    auto* copyRow = new QHBoxLayout;
    copyRow->addWidget(w("hikaebutton"));
    copyRow->addWidget(w("pdfbutton"));
    copyRow->addStretch(1);
    w("pdfbutton")->setProperty("flavor", QStringLiteral("secondary"));
    w("hikaebutton")->setVisible(printsheet::canPrint());
    dc->addLayout(copyRow);
    // These two presses are handled here because preview() and savePdf() take the view as an
    // argument; the screen gets back just the outcome of saving. The state check keeps a press
    // from making a copy before the done panel is up.
    connect(&model->fields, &Fields::pressed, this, [this](const QString& name) {
        if (m_model->state() != RegistrationScreen::State::owarimae) return;
        if (name == QLatin1String("hikaebutton"))
            printsheet::preview(this, m_model->customerCopy());
        else if (name == QLatin1String("pdfbutton"))
            m_model->copySaved(printsheet::savePdf(this, m_model->customerCopy()));
    });
    auto* dr = new QHBoxLayout;
    dr->addStretch(1);
    dr->addWidget(doneCard, 4);
    dr->addStretch(1);
    dv->addLayout(dr);
    // One part of the spare height goes above the card and two below: of 300 pixels, 100 above and
    // 200 below.
    dv->addStretch(2);
    m_done->hide();


    // eventFilter() passes objectName() on as the field name, so these widgets must carry their
    // form table names.
    for (const char* name : {"snenw", "hinme", "maker"})
        w(name)->installEventFilter(this);

    connect(model, &Screen::changed, this, &RegistrationView::refresh);
    connect(model, &Screen::stateChanged, this, &RegistrationView::refresh);
    auto showMember = [subtitle, model] {
        static_cast<QLabel*>(subtitle)->setText(model->fields.value(QStringLiteral("kanri")));
    };
    connect(&model->fields, &Fields::changed, this, [showMember](const QString& name) {
        if (name == QLatin1String("kanri")) showMember();
    });
    // No signal has arrived yet, so this call sets the period label and the done panel for the
    // state the model is in now.
    refresh();
}

// Runs on each change the model reports, so it has to bear repeating: text, geometry and enabled
// flags are simply set again.
void RegistrationView::refresh() {
    m_period->setText(m_model->periodLabel());
    const bool done = m_model->state() == RegistrationScreen::State::owarimae;
    m_done->setGeometry(rect());
    m_done->setVisible(done);
    // The form under the done panel takes no focus and no keys.
    m_body->setEnabled(!done);
    m_actions->setEnabled(!done);
    if (done) {
        m_done->raise();
        // Focus moves only when it is outside the panel or nowhere. Without this test, a change
        // reported while the user is on another button of the panel would pull the focus back to
        // `tudukebutton2`.
        if (!m_done->isAncestorOf(QApplication::focusWidget()))
            form()->widget(QStringLiteral("tudukebutton2"))->setFocus(Qt::OtherFocusReason);
    }
}

void RegistrationView::resizeEvent(QResizeEvent* e) {
    ScreenView::resizeEvent(e);
    m_done->setGeometry(rect());
}

// Returns false in every case, so the watched control still gets the event and a click works in it
// as usual.
bool RegistrationView::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (event->type() == QEvent::Leave) {
        m_model->onPointerLeft(w->objectName());
    } else if (event->type() == QEvent::MouseButtonPress) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The model gets the height within the window, not within the control: a press 5 pixels
        // down in a field that starts at 200 gives 205.
        const int y = w->mapTo(w->window(), me->position().toPoint()).y();
        m_model->fields.userPress(w->objectName(), y);
    }
    return false;
}

} // namespace kaden

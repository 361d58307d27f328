/*
 * Lays out the calculator as one card and connects it to its screen model. The controls are made
 * from the model's form table and fetched by name, so this class decides only where they stand.
 * Focus on the price and presses on the product name reach the model through the event filter; in
 * return the model's changed signal updates the caption of the period button.
 */
#include "CalculatorView.h"

#include "CalculatorScreen.h"
#include "app/ViewHelpers.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaden {

CalculatorView::CalculatorView(CalculatorScreen* model, QWidget* parent)
    : ScreenView(model, parent), m_model(model) {
    FormBinder* f = makeForm(CalculatorScreen::formTable());
    // The names are those of CalculatorScreen::formTable(); a field renamed there must be renamed
    // here as well.
    auto w = [f](const char* name) { return f->widget(QLatin1String(name)); };
    auto unit = [this](const QString& text) { return view::roleLabel(text, QStringLiteral("muted"), this); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makeTitleBar(QStringLiteral("保証料の計算"), this));
    // Together with the stretch of 2 at the end, this leaves a third of the spare height above the
    // card: of 300 px, 100 above and 200 below.
    outer->addStretch(1);

    QFrame* card = view::card(this);
    card->setMaximumWidth(760);
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(32, 22, 32, 24);
    v->setSpacing(12);
    QLabel* hint = view::roleLabel(
        QStringLiteral("商品を選び、購入価格と保証期間を入れて「保証料を計算」を押してください。"), QStringLiteral("hint"), card);
    hint->setWordWrap(true);
    v->addWidget(hint);
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(10);
    // Row 3 is left out because the period shares it with two buttons and a unit; it is put
    // together by hand below.
    f->place(g, {{"zyumokucombo", 0, 0, 3}, {"hinme", 1, 0}, {"kinga", 2, 0}, {"hokin", 4, 0}});
    g->addWidget(w("seigenwa"), 1, 2, 1, 2);
    g->addWidget(unit(QStringLiteral("円")), 2, 2);
    g->addWidget(f->label(QStringLiteral("honen")), 3, 0);
    auto* period = new QHBoxLayout;
    // The cast is unchecked, so playbutton has to stay a button in the form table.
    m_period = static_cast<QPushButton*>(w("playbutton"));
    period->addWidget(m_period);
    w("honen")->setMaximumWidth(60);
    period->addWidget(w("honen"));
    period->addWidget(unit(QStringLiteral("年")));
    period->addStretch(1);
    period->addWidget(w("keisanbutton"));
    g->addLayout(period, 3, 1, 1, 3);
    g->addWidget(unit(QStringLiteral("円")), 4, 2);
    g->setColumnStretch(1, 1);
    v->addLayout(g);
    auto* buttons = new QHBoxLayout;
    view::setFlavor(w("owaributton"), QStringLiteral("secondary"));
    buttons->addWidget(w("owaributton"));
    buttons->addStretch(1);
    buttons->addWidget(w("tourokubutton"));
    v->addSpacing(6);
    v->addLayout(buttons);
    w("seigenwa")->setMaximumWidth(170);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // The card takes six of eight parts of the width up to its maximum of 760: about 600 of 800
    // px, but 760 of 1200, where six parts would be 900.
    row->addWidget(card, 6);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);


    w("kinga")->installEventFilter(this);
    w("hinme")->installEventFilter(this);
    auto refresh = [this] { m_period->setText(m_model->periodLabel()); };
    connect(model, &Screen::changed, this, refresh);
    // The signal reports later changes only, so the first caption is set here.
    refresh();
}

bool CalculatorView::eventFilter(QObject* watched, QEvent* event) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w) return false;
    if (event->type() == QEvent::FocusIn && w->objectName() == QLatin1String("kinga")) {
        m_model->onPriceFocused();
    } else if (event->type() == QEvent::MouseButtonPress && w->objectName() == QLatin1String("hinme")) {
        const auto* me = static_cast<QMouseEvent*>(event);
        // The height is passed in window coordinates: a press 8 px into a field that starts 300 px
        // down the window arrives as 308.
        m_model->fields.userPress(w->objectName(), w->mapTo(w->window(), me->position().toPoint()).y());
    }
    // The event is only observed; returning false lets the field handle its focus or click as
    // usual.
    return false;
}

} // namespace kaden

#include "CustomerSearchView.h"

#include "CustomerSearchScreen.h"
#include "ListRowsView.h"
#include "ListViewHelpers.h"
#include "app/ViewCatalogView.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaden {

using listview::card;
using listview::headedGrid;
using listview::roleLabel;
using listview::setFlavor;

CustomerSearchView::CustomerSearchView(CustomerSearchScreen* model, QWidget* parent)
    : ScreenView(model, parent), m_model(model) {
    FormBinder* form = makeForm(CustomerSearchScreen::formTable());
    auto w = [form](const char* name) { return form->widget(QLatin1String(name)); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* bar = makeTitleBar(QStringLiteral("お客様を過去の契約から探す"), this);
    outer->addWidget(bar);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    m_formPage = new QWidget(m_pages);
    m_formPage->setObjectName(QStringLiteral("searchForm"));
    auto* fl = new QVBoxLayout(m_formPage);
    fl->setContentsMargins(0, 28, 0, 20);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    QFrame* c = card(m_formPage);
    c->setMinimumWidth(640);
    QGridLayout* g = headedGrid(c, QStringLiteral("検索する年代"));
    auto muted = [c](const QString& t) { return roleLabel(t, QStringLiteral("muted"), c); };
    g->addWidget(w("nencomboa"), 0, 0);
    auto* span = new QHBoxLayout;
    for (const char* n : {"tnenw", "tnenwb"})
        w(n)->setProperty("role", QStringLiteral("heading"));
    span->addWidget(w("tnenw"));
    span->addWidget(muted(QStringLiteral("～")));
    span->addWidget(w("tnenwb"));
    span->addWidget(muted(QStringLiteral("年")));
    span->addStretch(1);
    g->addLayout(span, 0, 1, 1, 2);
    auto* heading = roleLabel(QStringLiteral("検索"), QStringLiteral("heading"), c);
    g->addWidget(heading, 1, 0, 1, 3);
    int row = 2;
    for (const lists::SearchKind& k : m_model->searches()) {
        g->addWidget(form->label(k.field), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(form->widget(k.field), row, 1);
        g->addWidget(form->widget(k.button), row, 2);
        ++row;
    }
    g->addWidget(muted(QStringLiteral(
                     "登録画面に入力した内容で検索できます。見つかったお客様を選ぶと登録画面に入ります。")),
                 row, 0, 1, 3);
    g->setColumnStretch(1, 1);
    centre->addWidget(c);
    centre->addStretch(1);
    fl->addLayout(centre);
    fl->addStretch(1);
    m_pages->addWidget(m_formPage);

    m_listPage = new QWidget(m_pages);
    m_listPage->setObjectName(QStringLiteral("listPage"));
    auto* ll = new QVBoxLayout(m_listPage);
    ll->setContentsMargins(20, 12, 20, 12);
    ll->setSpacing(8);
    auto* head = new QHBoxLayout;
    w("kenskuhyouzi")->setProperty("role", QStringLiteral("heading"));
    w("hyouzix")->setProperty("role", QStringLiteral("muted"));
    w("hyouziy")->setProperty("role", QStringLiteral("muted"));
    head->addWidget(w("kenskuhyouzi"), 1);
    head->addWidget(w("hyouzix"));
    head->addSpacing(16);
    head->addWidget(w("hyouziy"));
    ll->addLayout(head);
    QFrame* rowsCard = card(m_listPage);
    auto* rl = new QVBoxLayout(rowsCard);
    rl->setContentsMargins(10, 8, 10, 8);
    m_rows = new ListRowsView(model, customerRowLook(), rowsCard);
    rl->addWidget(m_rows);
    ll->addWidget(rowsCard, 1);
    auto* lfoot = new QHBoxLayout;
    setFlavor(w("modorubutton"), QStringLiteral("secondary"));
    lfoot->addWidget(w("modorubutton"));
    lfoot->addStretch(1);
    ll->addLayout(lfoot);
    m_pages->addWidget(m_listPage);

    // The close button acts at any time, so it sits in the title bar, over both pages.
    setFlavor(w("owaributton"), QStringLiteral("secondary"));
    bar->layout()->addWidget(w("owaributton"));
    listview::dropUnplacedLabels(form, this);

    connect(model, &Screen::stateChanged, this, &CustomerSearchView::follow);
    connect(model, &Screen::changed, this, &CustomerSearchView::follow);
    follow();
    hostCatalogChildren(this);
}

void CustomerSearchView::follow() {
    m_pages->setCurrentWidget(m_model->listViewShown() ? m_listPage : m_formPage);
}

} // namespace kaden

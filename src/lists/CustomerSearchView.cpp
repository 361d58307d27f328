/*
 * Lays out a search card centred on the inherited form page, then has the base class add the
 * result list and keep the visible page in step with the model. The order matters: the form's
 * fields are placed first, addListPage() then puts both pages in the stack, and finish() comes
 * last because it switches between them at once.
 */
#include "ContractRows.h"
#include "CustomerSearchView.h"

#include "CustomerSearchScreen.h"
#include "app/ListRowsView.h"
#include "app/ViewHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace kaden {

using view::card;
using view::headedGrid;
using view::roleLabel;
using view::setFlavor;

CustomerSearchView::CustomerSearchView(CustomerSearchScreen* model, QWidget* parent)
    : PagedListView(model, CustomerSearchScreen::formTable(), QStringLiteral("お客様を過去の契約から探す"),
                    parent) {
    QWidget* page = formPage();
    auto* fl = new QVBoxLayout(page);
    fl->setContentsMargins(0, 28, 0, 20);
    auto* centre = new QHBoxLayout;
    centre->addStretch(1);
    QFrame* c = card(page);
    c->setMinimumWidth(640);
    QGridLayout* g = headedGrid(c, QStringLiteral("検索する年代"));
    g->addWidget(field("nencomboa"), 0, 0);
    g->addLayout(decadeSpan(c), 0, 1, 1, 2);
    g->addWidget(roleLabel(QStringLiteral("検索"), QStringLiteral("heading"), c), 1, 0, 1, 3);
    // Returns the next free row, so the note follows however many searches the model has: with
    // four starting at row 2 it lands on row 6.
    const int row = addSearchRows(g, 2);
    g->addWidget(roleLabel(QStringLiteral("登録画面に入力した内容で検索できます。"
                                          "見つかったお客様を選ぶと登録画面に入ります。"),
                           QStringLiteral("muted"), c),
                 row, 0, 1, 3);
    g->setColumnStretch(1, 1);
    centre->addWidget(c);
    centre->addStretch(1);
    fl->addLayout(centre);
    fl->addStretch(1);

    addListPage(customerRowLook());

    // The close button acts at any time, so it sits in the title bar, over both pages.
    setFlavor(field("owaributton"), QStringLiteral("secondary"));
    titleBar()->layout()->addWidget(field("owaributton"));
    finish();
}

} // namespace kaden

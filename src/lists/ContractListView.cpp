/*
 * Builds the two pages of the contract list: a search form of three cards with a close row under
 * them, and a list page whose rows take their look from contractRowLook(). The controls are
 * fetched by name from the base view, which is given the screen's form table, and are only placed
 * and styled here. Everything happens in the constructor, form page first, then list page and
 * subtitle, with finish() as the last call. Afterwards the code here runs again only when a form
 * field changes.
 */
#include "ContractRows.h"
#include "ContractListView.h"

#include "ContractListScreen.h"
#include "app/ListRowsView.h"
#include "app/ViewHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaden {

using view::card;
using view::headedGrid;
using view::line;
using view::roleLabel;
using view::setFlavor;

ContractListView::ContractListView(ContractListScreen* model, QWidget* parent)
    : PagedListView(model, ContractListScreen::formTable(), QStringLiteral("契約の一覧・検索"), parent) {
    // The widget returned is used without a null check, as in the heading loop below, so a name
    // passed here must be one the base view has a control for.
    auto w = [this](const char* name) { return field(name); };
    QWidget* page = formPage();

    // The search form.
    // The period and write-out cards beside the search card, all three one
    // under the other in a narrow window.
    auto* pageLayout = new QVBoxLayout(page);
    // The page layout has no margins of its own because the card flow and the close row each bring
    // theirs.
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* flow = new view::CardFlow(page);
    flow->grid()->setContentsMargins(24, 20, 24, 12);
    flow->grid()->setSpacing(16);
    pageLayout->addWidget(flow, 1);

    QFrame* range = card(page);
    QGridLayout* rg = headedGrid(range, QStringLiteral("表示する期間"));
    auto unit = [&](const QString& text) { return roleLabel(text, QStringLiteral("muted"), range); };
    // Captions sit in column 0 and selectors in column 1. An item at column 1 spanning 4 columns
    // and one at column 2 spanning 3 both end at column 4, which keeps the rows flush on the
    // right.
    rg->addWidget(unit(QStringLiteral("会員")), 0, 0);
    rg->addWidget(w("hyouzi"), 0, 1, 1, 4);
    rg->addWidget(unit(QStringLiteral("年代")), 1, 0);
    rg->addWidget(w("nencomboa"), 1, 1);
    rg->addLayout(decadeSpan(range), 1, 2, 1, 3);
    rg->addWidget(unit(QStringLiteral("期間内の契約")), 2, 0);
    rg->addLayout(line({w("kensu"), unit(QStringLiteral("件"))}), 2, 1, 1, 4);
    rg->addWidget(unit(QStringLiteral("年")), 3, 0);
    rg->addWidget(w("nencombob"), 3, 1);
    QHBoxLayout* year =
        line({w("yobif"), unit(QStringLiteral("年の契約")), w("tankensu"), unit(QStringLiteral("件"))});
    year->setSpacing(6);
    rg->addLayout(year, 3, 2, 1, 3);
    rg->addWidget(unit(QStringLiteral("月")), 4, 0);
    rg->addWidget(w("tukicomboa"), 4, 1);
    rg->addLayout(line({w("tukix"), unit(QStringLiteral("月（月間の書き出し）"))}), 4, 2, 1, 3);
    rg->addWidget(w("mainrirekibutton"), 5, 0, 1, 5);
    // Column 4 alone stretches, so spare width gathers at the right end and the captions stay next
    // to their selectors.
    rg->setColumnStretch(4, 1);
    for (const char* big : {"hyouzi", "kensu", "tankensu", "yobif", "tukix"})
        w(big)->setProperty("role", QStringLiteral("heading"));
    flow->add(range, 0, 0);

    QFrame* outs = card(page);
    QGridLayout* og = headedGrid(outs, QStringLiteral("書き出し（ブラウザで開きます）"));
    og->addWidget(roleLabel(QStringLiteral("選択した年"), QStringLiteral("muted"), outs), 0, 0);
    og->addWidget(w("idbetukeibutton"), 0, 1);
    og->addWidget(w("subrirekibutton"), 0, 2);
    og->addWidget(roleLabel(QStringLiteral("選択した月"), QStringLiteral("muted"), outs), 1, 0);
    og->addWidget(w("tukiidbetukeibutton"), 1, 1);
    og->addWidget(w("tukisubrirekibutton"), 1, 2);
    for (const char* b : {"idbetukeibutton", "subrirekibutton", "tukiidbetukeibutton", "tukisubrirekibutton"})
        setFlavor(w(b), QStringLiteral("secondary"));
    flow->add(outs, 1, 0);

    QFrame* search = card(page);
    QGridLayout* sg = headedGrid(search, QStringLiteral("契約を検索"));
    // The product selector fills the product search under it.
    addSearchRows(sg, 0, {{QStringLiteral("syouhin"), w("syoumeicombo")}});
    sg->setColumnStretch(1, 1);
    flow->add(search, 0, 1, 2, 1);
    // Widths are shared 5 to 6 in favour of the search card: of 1100 spare pixels the left column
    // gets about 500 and the right about 600, minimum sizes permitting.
    flow->setColumnStretch(0, 5);
    flow->setColumnStretch(1, 6);
    auto* close = new QHBoxLayout;
    // The side margins repeat the 24 of the card flow, so the button, pushed right by the stretch,
    // ends level with the cards.
    close->setContentsMargins(24, 0, 24, 16);
    close->addStretch(1);
    setFlavor(w("owaributton"), QStringLiteral("secondary"));
    close->addWidget(w("owaributton"));
    pageLayout->addLayout(close);

    addListPage(contractRowLook())->addWidget(w("topbutton"));

    QLabel* sub = subtitle();
    // The view is the connection's context object, so Qt drops the connection when the view is
    // destroyed. The subtitle may be null, hence the check before it is written.
    connect(&model->fields, &Fields::changed, this, [model, sub](const QString& name) {
        if (name == QLatin1String("hyouzi") && sub)
            sub->setText(model->fields.value(name) + QStringLiteral(" さん"));
    });
    finish();
}

} // namespace kaden

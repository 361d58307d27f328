/*
 * Lays out the refund history as a title bar over a page with the contract card, the claim rows
 * and the two buttons. The form table of RefundHistoryScreen supplies the labelled fields and
 * buttons, which the constructor looks up by name and places, while rowLook() describes the
 * columns for the ListRowsView. Names used here therefore have to agree with the screen's form
 * table and row kind.
 */
#include "RefundHistoryView.h"

#include "RefundHistoryScreen.h"
#include "app/ListRowsView.h"
#include "app/ViewHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaden {

// Needs no view instance. The column names from hamakerwa to hsyoukikan, and modoshibutton below,
// are the ones the screen's rowKind() uses; renaming one means changing both places.
RowLook RefundHistoryView::rowLook() {
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    RowLook look;
    look.columns = {{QStringLiteral("no"), QStringLiteral("No."), 0, right, 0, {}, true},
                    {QStringLiteral("hamakerwa"), QStringLiteral("修理区分"), 3, Qt::AlignCenter, 110},
                    {QStringLiteral("hayobil"), QStringLiteral("払戻番号"), 2, right, 70},
                    {QStringLiteral("hayobi3"), QStringLiteral("保証適用額"), 3, right, 90},
                    {QStringLiteral("hayobig"), QStringLiteral("修理内容"), 8},
                    {QStringLiteral("hsyoukikan"), QStringLiteral("申請日"), 3, Qt::AlignCenter, 120}};
    look.buttonLabels = {{QStringLiteral("modoshibutton"), QStringLiteral("詳細")}};
    return look;
}

RefundHistoryView::RefundHistoryView(RefundHistoryScreen* model, QWidget* parent)
    : ScreenView(model, parent) {
    FormBinder* form = makeForm(RefundHistoryScreen::formTable());
    auto w = [form](const char* name) { return form->widget(QLatin1String(name)); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* subtitle = nullptr;
    outer->addWidget(makeTitleBar(QStringLiteral("払戻履歴"), this, &subtitle));
    // The title bar hands its subtitle back as a plain QWidget. The cast gives null for a missing
    // widget or another type, and the text is then skipped.
    if (auto* sub = qobject_cast<QLabel*>(subtitle))
        sub->setText(QStringLiteral("この契約の払戻しです。詳細で内容を確かめられます。"));

    auto* body = new QWidget(this);
    body->setObjectName(QStringLiteral("page"));
    outer->addWidget(body, 1);
    auto* bl = new QVBoxLayout(body);
    bl->setContentsMargins(20, 12, 20, 12);
    bl->setSpacing(10);

    // The contract the claims belong to.
    QFrame* head = view::card(body);
    auto* hg = new QGridLayout(head);
    hg->setContentsMargins(16, 10, 16, 10);
    hg->setHorizontalSpacing(10);
    int col = 0, row = 0;
    // Each name takes two grid columns, label then field, and only the field stretches. After two
    // names col reaches 4 and wraps: namaewa and hatname fill row 0, makermei and syouhinmei row
    // 1.
    for (const char* name : {"namaewa", "hatname", "makermei", "syouhinmei"}) {
        hg->addWidget(form->label(QLatin1String(name)), row, col, Qt::AlignRight | Qt::AlignVCenter);
        hg->addWidget(w(name), row, col + 1);
        hg->setColumnStretch(col + 1, 1);
        col += 2;
        if (col == 4) {
            col = 0;
            ++row;
        }
    }
    bl->addWidget(head);

    QFrame* rowsCard = view::card(body);
    auto* rl = new QVBoxLayout(rowsCard);
    rl->setContentsMargins(10, 8, 10, 8);
    m_rows = new ListRowsView(model, rowLook(), rowsCard, false);
    rl->addWidget(m_rows);
    // The stretch of 1 gives the rows the spare height, while the contract card and the buttons
    // get none.
    bl->addWidget(rowsCard, 1);

    auto* foot = new QHBoxLayout;
    view::setFlavor(w("owaributton"), QStringLiteral("secondary"));
    foot->addWidget(w("owaributton"));
    foot->addWidget(w("topbutton"));
    foot->addStretch(1);
    bl->addLayout(foot);

    // The view is built while its screen opens, already shown: its parts are shown with it.
    for (QWidget* part : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (part->isHidden() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide)) part->show();
}

} // namespace kaden

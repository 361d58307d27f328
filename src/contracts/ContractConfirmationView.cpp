/*
 * Lays out the whole confirmation screen once, in the constructor: a title bar, a flow of three
 * cards and a footer row. The form binder creates the labels, fields and buttons from the screen's
 * form table, and the code here fetches them by name and places them. Afterwards the view reacts
 * to two button presses itself, preview and PDF, by asking the model for a sheet and handing it to
 * the print helpers. The result of a PDF save goes back to the model, which tells the user.
 */
#include "ContractConfirmationView.h"

#include "ContractConfirmationScreen.h"
#include "app/PrintSheet.h"
#include "app/ViewHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace kaden {

using view::card;
using view::headedGrid;
using view::roleLabel;
using view::setFlavor;

ContractConfirmationView::ContractConfirmationView(ContractConfirmationScreen* model, QWidget* parent)
    : ScreenView(model, parent) {
    // The binder has to exist before any layout is filled, because the lambdas below take their
    // widgets from it.
    FormBinder* form = makeForm(ContractConfirmationScreen::formTable());
    // Callers use the returned widget straight away, so a name passed here must be in the form
    // table.
    auto w = [form](const char* name) { return form->widget(QLatin1String(name)); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* subtitle = nullptr;
    outer->addWidget(makeTitleBar(QStringLiteral("契約内容の確認"), this, &subtitle));
    // makeTitleBar hands the subtitle back through the pointer as a plain QWidget. The cast also
    // covers a null pointer, in which case no text is set.
    if (auto* sub = qobject_cast<QLabel*>(subtitle))
        sub->setText(QStringLiteral("登録済みの契約です。この画面の内容は保存されません。"));

    // The customer and the dates beside the product and fee, all one under
    // the other in a narrow window.
    auto* body = new view::CardFlow(this);
    body->grid()->setContentsMargins(20, 16, 20, 8);
    body->grid()->setSpacing(16);
    outer->addWidget(body, 1);

    // Label and field rows of one card, from the form's own labels.
    auto rows = [&](QGridLayout* g, QFrame* c, std::initializer_list<const char*> names, int from = 0) {
        // Counts on from the given row and returns the next free one, so that a caller can put a
        // button between two runs of fields.
        int r = from;
        for (const char* n : names) {
            const QString name = QLatin1String(n);
            // A field without a label of its own still takes a full row, which keeps the row count
            // equal to the number of names.
            if (QLabel* l = form->label(name)) g->addWidget(l, r, 0, Qt::AlignRight | Qt::AlignVCenter);
            g->addWidget(form->widget(name), r, 1, 1, 3);
            ++r;
        }
        g->setColumnStretch(1, 1);
        Q_UNUSED(c);
        return r;
    };

    QFrame* customer = card(this);
    QGridLayout* cg = headedGrid(customer, QStringLiteral("お客様"));
    // The five names fill rows 0 to 4 and r becomes 5. The map button takes row 5, directly below
    // the address, and the remaining three fields go to rows 6 to 8.
    int r = rows(cg, customer, {"yobia", "tname", "fkana", "yubin", "sumai"});
    cg->addWidget(w("tizubutton"), r++, 1, Qt::AlignLeft);
    r = rows(cg, customer, {"denwa", "bikou", "yobib"}, r);
    setFlavor(w("tizubutton"), QStringLiteral("secondary"));
    body->add(customer, 0, 0);

    QFrame* product = card(this);
    QGridLayout* pg = headedGrid(product, QStringLiteral("商品と保証料"));
    r = rows(pg, product,
             {"hinme", "maker", "keisi", "seiba", "kinga", "honen", "hokin", "yobid", "yobie", "yobic",
              "mszei", "sszei"});
    pg->addWidget(w("keisanbutton"), r, 1, Qt::AlignLeft);
    // Two rows tall, to stand beside both the customer card in row 0 and the dates card in row 1.
    body->add(product, 0, 1, 2, 1);

    QFrame* dates = card(this);
    QGridLayout* dg = headedGrid(dates, QStringLiteral("日付と会員"));
    // One date as three fields on a line, each followed by its unit. The row's caption is made
    // here and not taken from the form.
    auto dateRow = [&](int row, const QString& caption, const char* y, const char* m, const char* d) {
        dg->addWidget(roleLabel(caption, QString(), dates), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        for (auto [field, unit] : {std::pair{y, "年"}, std::pair{m, "月"}, std::pair{d, "日"}}) {
            QWidget* e = w(field);
            e->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed); // as wide as its digits
            h->addWidget(e);
            h->addWidget(roleLabel(QString::fromUtf8(unit), QStringLiteral("muted"), dates));
        }
        // The fields have a fixed width, so the stretch takes up the rest of the line and keeps
        // them together at its start.
        h->addStretch(1);
        dg->addLayout(h, row, 1, 1, 3);
    };
    dateRow(0, QStringLiteral("申込日"), "snenw", "stuki", "sniti");
    // The three combo boxes go under the application date in row 1, starting in the field column.
    // That is why the next date rows are numbered 2 and 3, and the last fields start at 4.
    auto* pick = new QHBoxLayout;
    pick->addWidget(w("nencombob"));
    pick->addWidget(w("tukicomboa"));
    pick->addWidget(w("niticomboa"));
    pick->addStretch(1);
    dg->addLayout(pick, 1, 1, 1, 3);
    dateRow(2, QStringLiteral("保証開始日"), "hnitn", "hnitt", "hniti");
    dateRow(3, QStringLiteral("保証終了日"), "hoyuu", "hoyut", "hoyun");
    rows(dg, dates, {"kanri", "sibid"}, 4);
    body->add(dates, 1, 0);
    for (int c = 0; c < 2; ++c) body->setColumnStretch(c, 1);

    // The note with the buttons it speaks of, the customer's copy, and the
    // close button: one line where they fit, a line each where they do not.
    auto* footRow = new view::GroupRow(this);
    footRow->setContentsMargins(20, 4, 20, 16);
    QHBoxLayout* foot = footRow->addGroup(1);
    QLabel* note = roleLabel(QStringLiteral("変更・解約・払戻はこの画面ではできません。"), QStringLiteral("muted"), this);
    note->setWordWrap(true);
    // A wrapping label can be squeezed very narrow, so the minimum keeps the note readable beside
    // the buttons.
    note->setMinimumWidth(160);
    foot->addWidget(note, 1);
    // Shown in the plain style, so that they read as disabled.
    for (const char* b : {"jikkoubutton", "delbutton", "modoshibutton"})
        foot->addWidget(w(b));
    QHBoxLayout* copy = footRow->addGroup();
    // The customer's copy of the stored contract.
    w("hikaebutton")->setVisible(printsheet::canPrint());
    copy->addStretch(1);
    copy->addWidget(w("hikaebutton"));
    w("pdfbutton")->setProperty("flavor", QStringLiteral("secondary"));
    copy->addWidget(w("pdfbutton"));
    // The signal carries the name of the pressed button, and names other than the two below are
    // ignored here. With the view as context object, Qt drops the connection when either the view
    // or the sender goes.
    connect(&model->fields, &Fields::pressed, this, [this, model](const QString& name) {
        // Outside the form state a press does nothing, so no sheet is made while the contract is
        // still being opened.
        if (model->state() != ContractConfirmationScreen::State::form) return;
        if (name == QLatin1String("hikaebutton"))
            printsheet::preview(this, model->customerCopy());
        else if (name == QLatin1String("pdfbutton"))
            model->copySaved(printsheet::savePdf(this, model->customerCopy()));
    });
    copy->addSpacing(16);
    copy->addWidget(w("cancelbutton"));
    outer->addWidget(footRow);

    // The date parts take their captions from their row.
}

} // namespace kaden

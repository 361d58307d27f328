/*
 * Lays out the member data form: a title bar with the member's name, three cards below it, and a
 * bottom row with the exit and update buttons. The binder made from MemberDataScreen::formTable()
 * supplies labels and widgets, and the card builders place them in grids by field name, so the
 * form has to be made before the first card is built. Input and record values are handled in
 * MemberDataScreen, through the same field names.
 */
#include "MemberDataView.h"

#include "MemberDataScreen.h"

#include "app/ViewHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaden {

namespace {

// label | field | label | field: the pairs of short fields share a line.
void pair(QGridLayout* g, FormBinder* f, int row, const char* left, const char* right) {
    // Label and field are looked up by one name, which has to stand in the form table.
    g->addWidget(f->label(QLatin1String(left)), row, 0);
    g->addWidget(f->widget(QLatin1String(left)), row, 1);
    g->addWidget(f->label(QLatin1String(right)), row, 2);
    g->addWidget(f->widget(QLatin1String(right)), row, 3);
}

void wide(QGridLayout* g, FormBinder* f, int row, const char* name) {
    // The field spans columns 1 to 3, so it ends in line with the right-hand field of a pair()
    // row.
    g->addWidget(f->label(QLatin1String(name)), row, 0);
    g->addWidget(f->widget(QLatin1String(name)), row, 1, 1, 3);
}

void fourColumns(QGridLayout* g) {
    // The two field columns share the spare width equally; the label columns 0 and 2 have no
    // stretch and do not grow with the window.
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    // The cards stacked in a narrow window start their fields on one line.
    g->setColumnMinimumWidth(0, 150);
}

} // namespace

MemberDataView::MemberDataView(MemberDataScreen* model, QWidget* parent) : ScreenView(model, parent) {
    FormBinder* f = makeForm(MemberDataScreen::formTable());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* subtitle = nullptr;
    QWidget* bar = makeTitleBar(QStringLiteral("会員情報の変更"), this, &subtitle);
    // The member's name stands where the subtitle goes.
    subtitle->hide();
    QWidget* name = f->widget(QStringLiteral("namehyouzi"));
    name->setStyleSheet(QStringLiteral("color: #dbe7f5; font-size: 13pt;"));
    // The cast is unchecked and relies on namehyouzi being a label() entry in the form table.
    // Wrapping is off so that a long name cannot make the title bar taller.
    static_cast<QLabel*>(name)->setWordWrap(false);
    bar->layout()->addWidget(name);
    outer->addWidget(bar);

    // Contact beside login and bank; one under the other in a narrow window.
    m_cards = new view::CardFlow(this, kWideFrom);
    m_cards->grid()->setContentsMargins(16, 12, 16, 12);
    m_cards->grid()->setHorizontalSpacing(14);
    m_cards->grid()->setVerticalSpacing(12);
    // The stretch of 1 gives the spare height to the cards; the title bar and the button row lie
    // outside them and stay in view when they scroll.
    outer->addWidget(m_cards, 1);
    m_cards->add(buildLoginCard(), 0, 1);
    m_cards->add(buildContactCard(), 0, 0, 2, 1);
    m_cards->add(buildBankCard(), 1, 1);
    // The columns share the spare width 11 to 9: of 1000 pixels, contact gets 550 and the login
    // and bank column 450.
    m_cards->setColumnStretch(0, 11);
    m_cards->setColumnStretch(1, 9);

    auto* actions = new QWidget(this);
    actions->setObjectName(QStringLiteral("page"));
    auto* a = new QHBoxLayout(actions);
    a->setContentsMargins(16, 8, 16, 12);
    QWidget* end = f->widget(QStringLiteral("owaributton"));
    view::setFlavor(end, QStringLiteral("secondary"));
    a->addWidget(end);
    a->addSpacing(12);
    auto* hint = view::roleLabel(QStringLiteral("＊は必ず入力してください。"), QStringLiteral("muted"), actions);
    // The hint takes the spare width, which holds exit at the left edge and update at the right.
    a->addWidget(hint, 1);
    a->addWidget(f->widget(QStringLiteral("tourokubutton")));
    outer->addWidget(actions);

}

QFrame* MemberDataView::buildLoginCard() {
    FormBinder* f = form();
    QFrame* c = view::card(this);
    QGridLayout* g = view::headedGrid(c, QStringLiteral("ログイン"));
    wide(g, f, 0, "useridx");
    wide(g, f, 1, "uspassx");
    // Stands under the password field, in the field columns. When the entry stays empty,
    // updateRequest() sends back the digest that was read.
    auto* note = view::roleLabel(QStringLiteral("変更するときだけ入力してください（半角の英小文字と数字）。"),
                                 QStringLiteral("muted"), c);
    note->setWordWrap(true);
    g->addWidget(note, 2, 1, 1, 3);
    wide(g, f, 3, "pashin");
    fourColumns(g);
    return c;
}

QFrame* MemberDataView::buildContactCard() {
    FormBinder* f = form();
    QFrame* c = view::card(this);
    QGridLayout* g = view::headedGrid(c, QStringLiteral("連絡先"));
    wide(g, f, 0, "usnamex");
    wide(g, f, 1, "uyobi3");
    // Placed by hand instead of with wide(), so the short post code fills only the left half of
    // its row.
    g->addWidget(f->label(QStringLiteral("uyubinx")), 2, 0);
    g->addWidget(f->widget(QStringLiteral("uyubinx")), 2, 1);
    g->addWidget(f->label(QStringLiteral("usumaix")), 3, 0);
    // Address and map button share one grid cell across columns 1 to 3; the address has the
    // stretch, so the button keeps its own width.
    auto* address = new QHBoxLayout;
    address->setSpacing(8);
    address->addWidget(f->widget(QStringLiteral("usumaix")), 1);
    QWidget* map = f->widget(QStringLiteral("tizubutton"));
    view::setFlavor(map, QStringLiteral("secondary"));
    address->addWidget(map);
    g->addLayout(address, 3, 1, 1, 3);
    pair(g, f, 4, "udenwax", "keitaidenwa");
    pair(g, f, 5, "ufaxnox", "utantox");
    wide(g, f, 6, "uemailx");
    // The selector stands beside the branch field without a label of its own, since a choice in it
    // is copied into uyobi4 by MemberDataScreen::onChosen().
    g->addWidget(f->label(QStringLiteral("uyobi4")), 7, 0);
    g->addWidget(f->widget(QStringLiteral("uyobi4")), 7, 1);
    g->addWidget(f->widget(QStringLiteral("shibumeicombo")), 7, 2, 1, 2);
    wide(g, f, 8, "uyobiax");
    fourColumns(g);
    return c;
}

QFrame* MemberDataView::buildBankCard() {
    FormBinder* f = form();
    QFrame* c = view::card(this);
    QGridLayout* g = view::headedGrid(c, QStringLiteral("返金の振込口座"));
    wide(g, f, 0, "ginmei");
    // Output only: MemberDataScreen writes the bank class text here when the form opens, when the
    // bank name loses the focus and when an update is checked.
    QWidget* bankClass = f->widget(QStringLiteral("ginmeiwa"));
    bankClass->setProperty("role", QStringLiteral("hint"));
    g->addWidget(bankClass, 1, 1, 1, 3);
    wide(g, f, 2, "ginmeigi");
    wide(g, f, 3, "ginkana");
    pair(g, f, 4, "ginbangou", "ginsyurui");
    fourColumns(g);
    return c;
}

} // namespace kaden

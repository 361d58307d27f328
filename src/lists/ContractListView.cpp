#include "ContractListView.h"

#include "ContractListScreen.h"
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

ContractListView::ContractListView(ContractListScreen* model, QWidget* parent)
    : ScreenView(model, parent), m_model(model) {
    FormBinder* form = makeForm(ContractListScreen::formTable());
    auto w = [form](const char* name) { return form->widget(QLatin1String(name)); };

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* subtitle = nullptr;
    outer->addWidget(makeTitleBar(QStringLiteral("契約の一覧・検索"), this, &subtitle));
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    // The search form.
    m_formPage = new QWidget(m_pages);
    m_formPage->setObjectName(QStringLiteral("searchForm"));
    auto* fl = new QHBoxLayout(m_formPage);
    fl->setContentsMargins(24, 20, 24, 20);
    fl->setSpacing(20);

    auto* left = new QVBoxLayout;
    left->setSpacing(16);
    QFrame* range = card(m_formPage);
    QGridLayout* rg = headedGrid(range, QStringLiteral("表示する期間"));
    auto unit = [&](const QString& text) { return roleLabel(text, QStringLiteral("muted"), range); };
    rg->addWidget(unit(QStringLiteral("会員")), 0, 0);
    rg->addWidget(w("hyouzi"), 0, 1, 1, 4);
    rg->addWidget(unit(QStringLiteral("年代")), 1, 0);
    rg->addWidget(w("nencomboa"), 1, 1);
    auto* span = new QHBoxLayout;
    span->addWidget(w("tnenw"));
    span->addWidget(unit(QStringLiteral("～")));
    span->addWidget(w("tnenwb"));
    span->addWidget(unit(QStringLiteral("年")));
    span->addStretch(1);
    rg->addLayout(span, 1, 2, 1, 3);
    rg->addWidget(unit(QStringLiteral("期間内の契約")), 2, 0);
    auto* kensu = new QHBoxLayout;
    kensu->addWidget(w("kensu"));
    kensu->addWidget(unit(QStringLiteral("件")));
    kensu->addStretch(1);
    rg->addLayout(kensu, 2, 1, 1, 4);
    rg->addWidget(unit(QStringLiteral("年")), 3, 0);
    rg->addWidget(w("nencombob"), 3, 1);
    auto* year = new QHBoxLayout;
    year->setSpacing(6);
    year->addWidget(w("yobif"));
    year->addWidget(unit(QStringLiteral("年の契約")));
    year->addWidget(w("tankensu"));
    year->addWidget(unit(QStringLiteral("件")));
    year->addStretch(1);
    rg->addLayout(year, 3, 2, 1, 3);
    rg->addWidget(unit(QStringLiteral("月")), 4, 0);
    rg->addWidget(w("tukicomboa"), 4, 1);
    auto* month = new QHBoxLayout;
    month->addWidget(w("tukix"));
    month->addWidget(unit(QStringLiteral("月（月間の書き出し）")));
    month->addStretch(1);
    rg->addLayout(month, 4, 2, 1, 3);
    rg->addWidget(w("mainrirekibutton"), 5, 0, 1, 5);
    rg->setColumnStretch(4, 1);
    for (const char* big : {"hyouzi", "kensu", "tankensu", "yobif", "tukix", "tnenw", "tnenwb"})
        w(big)->setProperty("role", QStringLiteral("heading"));
    left->addWidget(range);

    QFrame* outs = card(m_formPage);
    QGridLayout* og = headedGrid(outs, QStringLiteral("書き出し（ブラウザで開きます）"));
    og->addWidget(roleLabel(QStringLiteral("選択した年"), QStringLiteral("muted"), outs), 0, 0);
    og->addWidget(w("idbetukeibutton"), 0, 1);
    og->addWidget(w("subrirekibutton"), 0, 2);
    og->addWidget(roleLabel(QStringLiteral("選択した月"), QStringLiteral("muted"), outs), 1, 0);
    og->addWidget(w("tukiidbetukeibutton"), 1, 1);
    og->addWidget(w("tukisubrirekibutton"), 1, 2);
    for (const char* b : {"idbetukeibutton", "subrirekibutton", "tukiidbetukeibutton", "tukisubrirekibutton"})
        setFlavor(w(b), QStringLiteral("secondary"));
    left->addWidget(outs);
    left->addStretch(1);
    fl->addLayout(left, 5);

    auto* right = new QVBoxLayout;
    right->setSpacing(16);
    QFrame* search = card(m_formPage);
    QGridLayout* sg = headedGrid(search, QStringLiteral("契約を検索"));
    int row = 0;
    for (const lists::SearchKind& k : m_model->searches()) {
        sg->addWidget(form->label(k.field), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        sg->addWidget(form->widget(k.field), row, 1);
        sg->addWidget(form->widget(k.button), row, 2);
        ++row;
        if (k.field == QLatin1String("syouhin")) {
            sg->addWidget(w("syoumeicombo"), row, 1);
            ++row;
        }
    }
    sg->setColumnStretch(1, 1);
    right->addWidget(search);
    right->addStretch(1);
    auto* close = new QHBoxLayout;
    close->addStretch(1);
    setFlavor(w("owaributton"), QStringLiteral("secondary"));
    close->addWidget(w("owaributton"));
    right->addLayout(close);
    fl->addLayout(right, 6);
    m_pages->addWidget(m_formPage);

    // The list page.
    m_listPage = new QWidget(m_pages);
    m_listPage->setObjectName(QStringLiteral("listPage"));
    auto* ll = new QVBoxLayout(m_listPage);
    ll->setContentsMargins(20, 12, 20, 12);
    ll->setSpacing(8);
    auto* head = new QHBoxLayout;
    w("kenskuhyouzi")->setProperty("role", QStringLiteral("heading"));
    head->addWidget(w("kenskuhyouzi"), 1);
    w("hyouzix")->setProperty("role", QStringLiteral("muted"));
    w("hyouziy")->setProperty("role", QStringLiteral("muted"));
    head->addWidget(w("hyouzix"));
    head->addSpacing(16);
    head->addWidget(w("hyouziy"));
    ll->addLayout(head);
    QFrame* rowsCard = card(m_listPage);
    auto* rl = new QVBoxLayout(rowsCard);
    rl->setContentsMargins(10, 8, 10, 8);
    m_rows = new ListRowsView(model, contractRowLook(), rowsCard);
    rl->addWidget(m_rows);
    ll->addWidget(rowsCard, 1);
    auto* foot = new QHBoxLayout;
    setFlavor(w("modorubutton"), QStringLiteral("secondary"));
    foot->addWidget(w("modorubutton"));
    foot->addStretch(1);
    foot->addWidget(w("topbutton"));
    ll->addLayout(foot);
    m_pages->addWidget(m_listPage);

    listview::dropUnplacedLabels(form, this);

    auto* sub = qobject_cast<QLabel*>(subtitle);
    connect(&model->fields, &Fields::changed, this, [this, sub](const QString& name) {
        if (name == QLatin1String("hyouzi") && sub)
            sub->setText(m_model->fields.value(name) + QStringLiteral(" さん"));
    });
    connect(model, &Screen::stateChanged, this, &ContractListView::follow);
    connect(model, &Screen::changed, this, &ContractListView::follow);
    follow();
    hostCatalogChildren(this);
}

void ContractListView::follow() {
    m_pages->setCurrentWidget(m_model->listViewShown() ? m_listPage : m_formPage);
}

} // namespace kaden

/*
 * Builds the frame around a search form and its result list and shows one of the two according to
 * the model. The constructor creates the form's widgets and an empty form page, a derived view
 * places the widgets, addListPage() fills the stack and finish() starts following the model. The
 * widgets are looked up by name, so the form table passed in must contain the names used here.
 */
#include "PagedListView.h"

#include "app/ListRowsView.h"
#include "app/ViewHelpers.h"
#include "PagedListScreen.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace kaden {

using view::card;
using view::roleLabel;
using view::setFlavor;

PagedListView::PagedListView(PagedListScreen* model, const FormTable& table, const QString& title,
                             QWidget* parent)
    : ScreenView(model, parent), m_model(model) {
    makeForm(table);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* subtitle = nullptr;
    m_titleBar = makeTitleBar(title, this, &subtitle);
    // Null if the title bar's subtitle is not a QLabel.
    m_subtitle = qobject_cast<QLabel*>(subtitle);
    outer->addWidget(m_titleBar);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages, 1);

    // Only parented to the stack here; addListPage() makes it a page, after the derived view has
    // filled it.
    m_formPage = new QWidget(m_pages);
    m_formPage->setObjectName(QStringLiteral("searchForm"));
}

QWidget* PagedListView::field(const char* name) const {
    return form()->widget(QLatin1String(name));
}

QHBoxLayout* PagedListView::decadeSpan(QWidget* c) const {
    // The style sheet selects on the `role` property, so the look is set by name and not by a font
    // here.
    for (const char* n : {"tnenw", "tnenwb"})
        field(n)->setProperty("role", QStringLiteral("heading"));
    return view::line({field("tnenw"), roleLabel(QStringLiteral("～"), QStringLiteral("muted"), c),
                           field("tnenwb"), roleLabel(QStringLiteral("年"), QStringLiteral("muted"), c)});
}

// The row count grows with the extras: starting at row 2, a widget under the first search takes
// row 3 and moves the second search to row 4.
int PagedListView::addSearchRows(QGridLayout* g, int row, const QHash<QString, QWidget*>& under) const {
    for (const lists::SearchKind& k : m_model->searches()) {
        g->addWidget(form()->label(k.field), row, 0, Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(form()->widget(k.field), row, 1);
        // Six buttons all read 「検索」: a screen reader says which search each is.
        QWidget* button = form()->widget(k.button);
        button->setAccessibleName(k.label + QStringLiteral("で検索"));
        g->addWidget(button, row, 2);
        ++row;
        // value() gives null for a search without an entry, so the default empty hash adds no
        // rows.
        if (QWidget* extra = under.value(k.field)) g->addWidget(extra, row++, 1);
    }
    return row;
}

// Call it once, before finish(), as follow() can only switch to pages already in the stack. The
// form page is added first and so is the one the stack starts on. The footer is returned with a
// stretch after the back button, so widgets a view appends end up on the right.
QHBoxLayout* PagedListView::addListPage(const RowLook& look) {
    m_pages->addWidget(m_formPage);
    m_listPage = new QWidget(m_pages);
    m_listPage->setObjectName(QStringLiteral("listPage"));
    auto* ll = new QVBoxLayout(m_listPage);
    ll->setContentsMargins(20, 12, 20, 12);
    ll->setSpacing(8);
    auto* head = new QHBoxLayout;
    field("kenskuhyouzi")->setProperty("role", QStringLiteral("heading"));
    field("hyouzix")->setProperty("role", QStringLiteral("muted"));
    field("hyouziy")->setProperty("role", QStringLiteral("muted"));
    head->addWidget(field("kenskuhyouzi"), 1);
    head->addWidget(field("hyouzix"));
    head->addSpacing(16);
    head->addWidget(field("hyouziy"));
    ll->addLayout(head);
    QFrame* rowsCard = card(m_listPage);
    auto* rl = new QVBoxLayout(rowsCard);
    rl->setContentsMargins(10, 8, 10, 8);
    m_rows = new ListRowsView(m_model, look, rowsCard);
    rl->addWidget(m_rows);
    ll->addWidget(rowsCard, 1);
    auto* foot = new QHBoxLayout;
    setFlavor(field("modorubutton"), QStringLiteral("secondary"));
    foot->addWidget(field("modorubutton"));
    foot->addStretch(1);
    ll->addLayout(foot);
    m_pages->addWidget(m_listPage);
    return foot;
}

// The direct call sets the page for the state the model is already in, for which no signal will
// come.
void PagedListView::finish() {
    connect(m_model, &Screen::stateChanged, this, &PagedListView::follow);
    connect(m_model, &Screen::changed, this, &PagedListView::follow);
    follow();
}

// Runs on any model change, not only on a switch, so it must stay cheap and free of side effects;
// setting the page already shown changes nothing.
void PagedListView::follow() {
    m_pages->setCurrentWidget(m_model->listViewShown() ? m_listPage : m_formPage);
}

} // namespace kaden

#include "RefundFormView.h"

#include "RefundDetailScreen.h"
#include "RefundRegistrationScreen.h"
#include "app/ViewHelpers.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStyle>

#include <tuple>

namespace kaden {

namespace {

// Below this width the two cards stand one above the other.
constexpr int kWideFrom = 1100;

// The refund form holds many fields: a tighter type than the window's.
const char* const kCompact = R"(
QLineEdit, QComboBox { font-size: 12pt; padding: 2px 6px; min-height: 24px; }
QPushButton { font-size: 13pt; padding: 5px 14px; min-height: 24px; }
QLabel[role="heading"] { font-size: 14pt; }
)";

QLabel* unit(const QString& text, QWidget* parent) {
    return view::roleLabel(text, QStringLiteral("muted"), parent);
}

} // namespace

RefundFormView::RefundFormView(Screen* model, const RefundComputation& computation, const FormTable& table,
                               const QString& title, const QString& subtitleText, QWidget* parent)
    : ScreenView(model, parent), m_computation(computation) {
    FormBinder* form = makeForm(table);
    auto w = [form](const char* name) { return form->widget(QLatin1String(name)); };
    auto l = [form](const char* name) { return form->label(QLatin1String(name)); };
    const RefundReach& reach = computation.reach();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* subtitle = nullptr;
    outer->addWidget(makeTitleBar(title, this, &subtitle));
    if (auto* sub = qobject_cast<QLabel*>(subtitle)) sub->setText(subtitleText);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // no Tab stop: a focused control is scrolled into sight
    // The cards fit the width; only a short window scrolls.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("page"));
    body->setStyleSheet(QLatin1String(kCompact));
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    m_cards = new QBoxLayout(QBoxLayout::LeftToRight, body);
    m_cards->setContentsMargins(16, 12, 16, 8);
    m_cards->setSpacing(12);

    // A field with its label in a grid cell pair; `span` columns for the field.
    auto put = [&](QGridLayout* g, const char* name, int row, int col, int span = 1) {
        if (QLabel* lab = l(name)) g->addWidget(lab, row, col, Qt::AlignRight | Qt::AlignVCenter);
        g->addWidget(w(name), row, col + 1, 1, span);
    };
    // Year, month and day fields with their units (and the lists that fill them).
    auto dateLine = [&](QWidget* parentWidget, const char* y, const char* m, const char* d,
                        std::initializer_list<const char*> lists) {
        auto* h = new QHBoxLayout;
        h->setSpacing(4);
        for (auto [field, u] : {std::pair{y, "年"}, std::pair{m, "月"}, std::pair{d, "日"}}) {
            QWidget* e = w(field);
            e->setMinimumWidth(QLatin1String(field) == QLatin1String(y) ? 72 : 44);
            e->setMaximumWidth(QLatin1String(field) == QLatin1String(y) ? 84 : 52);
            h->addWidget(e);
            h->addWidget(unit(QString::fromUtf8(u), parentWidget));
        }
        for (const char* list : lists)
            h->addWidget(w(list));
        h->addStretch(1);
        return h;
    };

    // ---- the contract ----
    QFrame* contract = view::card(body);
    QGridLayout* cg = view::headedGrid(contract, QStringLiteral("契約"));
    put(cg, "yobia", 0, 0);
    put(cg, "tname", 0, 2);
    put(cg, "sumai", 1, 0, 3);
    put(cg, "denwa", 2, 0);
    put(cg, "honen", 2, 2);
    put(cg, "hinme", 3, 0);
    put(cg, "maker", 3, 2);
    put(cg, "keisi", 4, 0);
    put(cg, "seiba", 4, 2);
    put(cg, "kinga", 5, 0);
    put(cg, "hokin", 5, 2);
    put(cg, "yobihx", 6, 0);
    int cr = 7;
    for (auto [y, m, d] : {std::tuple{"snenw", "stuki", "sniti"}, std::tuple{"hnitn", "hnitt", "hniti"},
                           std::tuple{"hoyuu", "hoyut", "hoyun"}}) {
        cg->addWidget(l(y), cr, 0, Qt::AlignRight | Qt::AlignVCenter);
        cg->addLayout(dateLine(contract, y, m, d, {}), cr++, 1, 1, 3);
    }
    // The remarks are free text, as long as an address: a line each.
    put(cg, "yobib", cr++, 0, 3);
    put(cg, "bikou", cr++, 0, 3);
    put(cg, "kanri", cr, 0);
    put(cg, "sibid", cr++, 2);
    cg->setColumnStretch(1, 1);
    cg->setColumnStretch(3, 1);
    m_contract = contract;
    m_cards->addWidget(contract, 4);

    // ---- the claim ----
    QFrame* claim = view::card(body);
    QGridLayout* g = view::headedGrid(claim, QStringLiteral("払戻し申請"));
    int r = 0;
    g->addWidget(view::roleLabel(QStringLiteral("修理区分"), QString(), claim), r, 0,
                 Qt::AlignRight | Qt::AlignVCenter);
    g->addLayout(view::line({w("makerbutton"), w("hanbaibutton")}), r++, 1, 1, 5);
    put(g, "hayobig", r++, 0, 5);
    if (reach.repairContentPicker) g->addWidget(w("syuuricombo"), r++, 1, 1, 5);
    put(g, "hayobih", r++, 0, 5);
    g->addWidget(w("zyumokucombo"), r++, 1, 1, 5);
    put(g, "hayobii", r, 0);
    put(g, "hayobij", r, 2);
    put(g, "hayobi1", r++, 4);
    put(g, "hayobi2", r, 0);
    put(g, "hayobip", r, 2);
    put(g, "hayobi3", r++, 4);
    put(g, "hayobi5", r, 0);
    put(g, "hayobiq", r, 2);
    g->addWidget(w("keisanbutton"), r++, 5);
    put(g, "hayobi6", r, 0, 2);
    put(g, "hayobi7", r++, 3, 2);
    g->addWidget(l("hayobi8"), r, 0, Qt::AlignRight | Qt::AlignVCenter);
    g->addLayout(
        dateLine(claim, "hayobi8", "hayobi9", "hayobik", {"nencombobx", "tukicomboax", "niticomboax"}), r++,
        1, 1, 5);
    g->addWidget(l("hayobim"), r, 0, Qt::AlignRight | Qt::AlignVCenter);
    g->addLayout(dateLine(claim, "hayobim", "hayobin", "hayobio", {"nencombob", "tukicomboa", "niticomboa"}),
                 r++, 1, 1, 5);
    if (reach.showsApplicationDateText) put(g, "hayobiu", r++, 0, 5);
    for (int c : {1, 3, 5})
        g->setColumnStretch(c, 1);
    for (const char* n :
         {"hayobii", "hayobij", "hayobi1", "hayobi2", "hayobip", "hayobi3", "hayobi5", "hayobiq"})
        w(n)->setMinimumWidth(80);
    view::setFlavor(w("keisanbutton"), QStringLiteral("secondary"));
    m_claim = claim;
    m_cards->addWidget(claim, 5);
    // Lists as wide as their short items, not their longest.
    for (QComboBox* c : findChildren<QComboBox*>()) {
        const bool picker = c->objectName() == QLatin1String("zyumokucombo") ||
                            c->objectName() == QLatin1String("syuuricombo");
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        c->setMinimumContentsLength(picker ? 10 : c->objectName().startsWith(QLatin1String("nen")) ? 4 : 2);
    }

    // ---- the buttons ----
    auto* foot = new QHBoxLayout;
    foot->setContentsMargins(20, 6, 20, 12);
    foot->setSpacing(10);
    foot->addWidget(w("jikkoubutton"));
    if (QWidget* del = w("delbutton")) {
        foot->addWidget(del);
        // The delete or withdraw button reads red, in its own size.
        del->setStyleSheet(
            QStringLiteral("color: #cc0000; font-size: %1px;").arg(reach.secondButtonTextSize));
        view::setFlavor(del, QStringLiteral("secondary"));
    }
    foot->addSpacing(24);
    view::setFlavor(w("cancelbutton"), QStringLiteral("secondary"));
    foot->addWidget(w("cancelbutton"));
    // The corner on the right is the window's, for its busy indicator.
    foot->addStretch(1);
    outer->addLayout(foot);

    connect(&model->fields, &Fields::changed, this, [this](const QString&) {
        showRepairType();
        // A shown field is as wide as the text it is given: the cards follow.
        arrange();
    });
    connect(model, &Screen::changed, this, &RefundFormView::showRepairType);
    showRepairType();
    arrange();
    // The view is built while its screen opens, already shown: its parts are shown with it.
    for (QWidget* part : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (part->isHidden() && !part->testAttribute(Qt::WA_WState_ExplicitShowHide)) part->show();
}

// A type other than maker yields hanbaibutton. The result is null if the form's widget is not a
// QPushButton.
QPushButton* RefundFormView::repairTypeButton(RepairType type) const {
    const char* name = type == RepairType::maker ? "makerbutton" : "hanbaibutton";
    return qobject_cast<QPushButton*>(form()->widget(QLatin1String(name)));
}

void RefundFormView::showRepairType() {
    // The chosen type stands out; the other reads as an offer.
    for (const RepairTypeSelector::Button& b : m_computation.selector().buttons()) {
        QWidget* w = form()->widget(b.name);
        if (!w) continue;
        const QString flavor = b.chosen ? QString() : QStringLiteral("secondary");
        // An unset property reads as an empty string, which equals the flavor of a chosen button,
        // so a button that was never flavored needs no work when it is chosen.
        if (w->property("flavor").toString() == flavor) continue;
        view::setFlavor(w, flavor);
        // Qt does not apply style sheet rules again by itself when a dynamic property changes.
        // Unpolishing and polishing makes a selector on the property take effect.
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
}

void RefundFormView::arrange() {
    // Side by side where the window is wide and both cards get the room
    // their fields need; there the claim, the part that is typed, takes the
    // rest, the contract card no wider than 560 px unless its texts need it.
    const QMargins m = m_cards->contentsMargins();
    const int room = width() - m.left() - m.right() - m_cards->spacing();
    const int contractNeeds = m_contract->minimumSizeHint().width();
    const bool wide =
        width() >= kWideFrom && contractNeeds + m_claim->minimumSizeHint().width() <= room;
    const int cap = wide ? qMax(560, contractNeeds) : QWIDGETSIZE_MAX;
    if (m_arranged && wide == m_wide && cap == m_contract->maximumWidth()) return;
    m_arranged = true;
    m_wide = wide;
    m_cards->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_contract->setMaximumWidth(cap);
}

void RefundFormView::resizeEvent(QResizeEvent* e) {
    arrange();
    ScreenView::resizeEvent(e);
}

// The table comes from a static function and the texts are fixed here, so the model instance
// contributes only its computation.
RefundRegistrationView::RefundRegistrationView(RefundRegistrationScreen* model, QWidget* parent)
    : RefundFormView(model, model->computation(), RefundRegistrationScreen::formTable(),
                     QStringLiteral("払戻し申請の登録"),
                     QStringLiteral("修理の内容と費用を入力し、計算してから申請してください。"), parent) {}

// Table, title and subtitle are read from the instance, because one screen class serves two
// configurations.
RefundDetailView::RefundDetailView(RefundDetailScreen* model, QWidget* parent)
    : RefundFormView(model, model->computation(), model->formTable(), model->configuration().title,
                     model->configuration().subtitle, parent) {}

} // namespace kaden

#include "ModuleView.h"

#include "ModuleShell.h"
#include "PendingApplicationsScreen.h"
#include "app/ListRowsView.h"
#include "app/NoticeView.h"
#include "app/ScreenView.h"
#include "app/WarrantyNumber.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaden {

namespace {

RowLook pendingLook() {
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    RowLook look;
    look.columns = {
        {QStringLiteral("no"), QStringLiteral("No."), 0, Qt::AlignRight | Qt::AlignVCenter, 0, {}, true},
        // The warranty number whole; narrow, the product and its maker go
        // beside the button, under the number and the customer.
        {QStringLiteral("hayobia"), QStringLiteral("保証書番号"), 0, left, 0, {}, false, false, warranty::kNumberRoomFor},
        {QStringLiteral("hatname"), QStringLiteral("お客様名"), 3},
        {QStringLiteral("hayobi3"), QStringLiteral("返金額"), 2, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("hahinme"), QStringLiteral("品目"), 3, left, 0, {}, false, true},
        {QStringLiteral("hamaker"), QStringLiteral("メーカー"), 2, left, 0, {}, false, true},
        {QStringLiteral("hsyoukikan"), QStringLiteral("申請日"), 3, Qt::AlignLeft | Qt::AlignVCenter, 120},
    };
    look.buttonLabels = {{QStringLiteral("modoshibutton"), QStringLiteral("詳細")}};
    return look;
}

} // namespace

ModuleView::ModuleView(ModuleShell* shell, QWidget* parent) : QFrame(parent), m_shell(shell) {
    setObjectName(QStringLiteral("subharaikakuninmc"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("QFrame#subharaikakuninmc { background: #f7f9fc; border: 1px solid #b8c4d6; }"));
    PendingApplicationsScreen* list = shell->haraikakuninmc();

    // The list as a screen panel: it hosts the application detail over
    // itself when a row opens it, like every screen hosts its children.
    // It sits inside the frame's border, so the module reads as one over the menu.
    m_inside = new QWidget(this);
    m_panel = new ScreenView(list, m_inside);
    auto* outer = new QVBoxLayout(m_panel);
    // Tight at the top and bottom: 20 rows, their paging and the CSV bar fit 800 px.
    outer->setContentsMargins(16, 6, 16, 4);
    outer->setSpacing(4);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("申請中の返金"), m_panel);
    title->setObjectName(QStringLiteral("hyouzi"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    head->addWidget(title);
    m_count = new QLabel(m_panel);
    m_count->setObjectName(QStringLiteral("kensu"));
    head->addWidget(m_count);
    head->addStretch(1);
    m_top = new QPushButton(QStringLiteral("トップへ"), m_panel);
    m_top->setObjectName(QStringLiteral("topbutton"));
    head->addWidget(m_top);
    outer->addLayout(head);

    auto* scroll = new QScrollArea(m_panel);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus); // no Tab stop: a focused control is scrolled into sight
    // The rows and their paging controls at the top, however tall the window.
    auto* page = new QWidget(scroll);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    m_rows = new ListRowsView(list, pendingLook(), page);
    m_rows->setObjectName(QStringLiteral("haraikakuninmc"));
    pageLayout->addWidget(m_rows);
    pageLayout->addStretch(1);
    scroll->setWidget(page);
    scroll->viewport()->setAutoFillBackground(false);
    page->setAutoFillBackground(false);
    outer->addWidget(scroll, 1);

    m_notice = new NoticeView(&shell->gaidmc(), this);
    connect(m_top, &QPushButton::clicked, list, &PendingApplicationsScreen::onTop);
    connect(list, &RowListScreen::pageChanged, this, &ModuleView::refresh);
    connect(list, &Screen::stateChanged, this, &ModuleView::refresh);
    refresh();
}

void ModuleView::refresh() {
    PendingApplicationsScreen* list = m_shell->haraikakuninmc();
    // A read that failed is told as such, never as 「0件」.
    m_count->setText(!list->listViewShown() ? QString()
                     : list->lastReadFailed() ? QStringLiteral("（読み込めませんでした）")
                                              : QStringLiteral("%1件").arg(list->list.total));
    m_top->setEnabled(list->listViewShown());
}

void ModuleView::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    m_inside->setGeometry(rect().adjusted(1, 1, -1, -1));
    m_panel->fillParent();
    m_notice->place();
    m_notice->raise();
}

} // namespace kaden

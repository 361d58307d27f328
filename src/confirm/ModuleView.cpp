#include "ModuleView.h"

#include "ModuleShell.h"
#include "PendingApplicationsScreen.h"
#include "app/ListRowsView.h"
#include "app/NoticeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kaden {

namespace {

RowLook pendingLook() {
    RowLook look;
    look.columns = {
        {QStringLiteral("no"), QStringLiteral("No."), 1, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("hayobia"), QStringLiteral("保証書番号"), 3},
        {QStringLiteral("hatname"), QStringLiteral("お客様名"), 3},
        {QStringLiteral("hayobi3"), QStringLiteral("返金額"), 2, Qt::AlignRight | Qt::AlignVCenter},
        {QStringLiteral("hahinme"), QStringLiteral("品目"), 3},
        {QStringLiteral("hamaker"), QStringLiteral("メーカー"), 2},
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

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(16, 12, 16, 12);
    auto* head = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("申請中の返金"), this);
    title->setObjectName(QStringLiteral("hyouzi"));
    title->setStyleSheet(QStringLiteral("font-size: 16pt; font-weight: bold;"));
    head->addWidget(title);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("kensu"));
    head->addWidget(m_count);
    head->addStretch(1);
    m_top = new QPushButton(QStringLiteral("トップへ"), this);
    m_top->setObjectName(QStringLiteral("topbutton"));
    head->addWidget(m_top);
    outer->addLayout(head);

    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    m_rows = new ListRowsView(list, pendingLook(), scroll);
    m_rows->setObjectName(QStringLiteral("haraikakuninmc"));
    scroll->setWidget(m_rows);
    outer->addWidget(scroll, 1);

    m_notice = new NoticeView(&shell->gaidmc(), this);
    connect(m_top, &QPushButton::clicked, list, &PendingApplicationsScreen::onTop);
    connect(list, &RowListScreen::pageChanged, this, &ModuleView::refresh);
    connect(list, &Screen::stateChanged, this, &ModuleView::refresh);
    refresh();
}

void ModuleView::refresh() {
    PendingApplicationsScreen* list = m_shell->haraikakuninmc();
    m_count->setText(list->listViewShown() ? QStringLiteral("%1件").arg(list->list.total) : QString());
    m_top->setEnabled(list->listViewShown());
}

void ModuleView::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    m_notice->place();
    m_notice->raise();
}

} // namespace kaden

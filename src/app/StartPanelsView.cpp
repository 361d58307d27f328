/*
 * Builds the widgets of the message panels and ties them to their models. Both factory functions
 * work alike: button clicks go to the panel's handlers, and each `changed` signal of the panel
 * fetches its HTML again into the message area.
 */
#include "StartPanelsView.h"

#include "StartPanels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kaden {

MessagePanelView::MessagePanelView(Screen* model, const QString& heading, QWidget* parent) : ScreenView(model, parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(40, 30, 40, 30);
    auto* h = new QLabel(heading, this);
    h->setProperty("role", QStringLiteral("heading"));
    outer->addWidget(h);
    m_area = new QTextBrowser(this);
    m_area->setObjectName(QStringLiteral("messagearea"));
    // Links open in the desktop's browser instead of replacing the message; the upgrade panel's
    // download links rely on this.
    m_area->setOpenExternalLinks(true);
    outer->addWidget(m_area, 1);
    m_buttons = new QWidget(this);
    auto* row = new QHBoxLayout(m_buttons);
    row->setContentsMargins(0, 0, 0, 0);
    // The stretch comes first, so buttons added later line up at the right edge in the order of
    // the addButton() calls.
    row->addStretch(1);
    outer->addWidget(m_buttons);
}

QPushButton* MessagePanelView::addButton(const QString& name, const QString& label, const QString& flavor) {
    auto* b = new QPushButton(label, m_buttons);
    b->setObjectName(name);
    // Without a flavor the property stays unset and the button keeps the default style.
    if (!flavor.isEmpty())
        b->setProperty("flavor", flavor);
    m_buttons->layout()->addWidget(b);
    return b;
}

void MessagePanelView::setHtml(const QString& html) { m_area->setHtml(html); }

MessagePanelView* makeSpecialMessageView(SpecialMessagePanel* panel, QWidget* parent) {
    auto* v = new MessagePanelView(panel, QStringLiteral("お知らせ"), parent);
    auto* move = v->addButton(QStringLiteral("idoubutton"), QStringLiteral("新しいURLへ移動"));
    QObject::connect(move, &QPushButton::clicked, panel, &SpecialMessagePanel::onMovePressed);
    // The view is the connection's context object, so the connection ends with the view and the
    // lambda cannot run on a deleted one.
    QObject::connect(panel, &Screen::changed, v, [v, panel] { v->setHtml(panel->html()); });
    return v;
}

MessagePanelView* makeUpgradeView(UpgradePanel* panel, QWidget* parent) {
    auto* v = new MessagePanelView(panel, QStringLiteral("バージョンアップのお知らせ"), parent);
    auto* cancel = v->addButton(QStringLiteral("cancelbutton2"), QStringLiteral("終了する"), QStringLiteral("secondary"));
    auto* ok = v->addButton(QStringLiteral("okdabutton"), QStringLiteral("このまま続ける"));
    QObject::connect(ok, &QPushButton::clicked, panel, &UpgradePanel::onOkPressed);
    QObject::connect(cancel, &QPushButton::clicked, panel, &UpgradePanel::onCancelPressed);
    QObject::connect(panel, &Screen::changed, v, [v, panel] { v->setHtml(panel->html()); });
    return v;
}

} // namespace kaden

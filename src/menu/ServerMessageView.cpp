/*
 * Builds the message card and ties it to its panel in both directions. The text comes from the
 * panel's field `hyouzi`, and link clicks and the OK go back to the panel's slots, so the view
 * itself decides nothing about the message's state.
 */
#include "ServerMessageView.h"

#include "ServerMessagePanel.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace kaden {

ServerMessageView::ServerMessageView(ServerMessagePanel* panel, QWidget* parent) : ScreenView(panel, parent) {
    // The menu shows through the backdrop.
    setAutoFillBackground(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(32, 32, 32, 32);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("messageCard"));
    card->setMaximumWidth(760);
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Ten parts of twelve: of 600 free pixels the card gets about 500. Once it reaches its maximum
    // width, the two side stretches share what is left and keep it centred.
    row->addWidget(card, 10);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);

    auto* lay = new QVBoxLayout(card);
    lay->setContentsMargins(28, 22, 28, 22);
    lay->setSpacing(14);
    auto* heading = new QLabel(QStringLiteral("本部からのお知らせ"), card);
    heading->setProperty("role", QStringLiteral("heading"));
    lay->addWidget(heading);

    m_area = new QTextBrowser(card);
    m_area->setObjectName(QStringLiteral("hyouzi"));
    m_area->setAccessibleName(heading->text());
    // Otherwise the text browser would follow a clicked link itself and replace the message;
    // anchorClicked is emitted either way.
    m_area->setOpenLinks(false);
    m_area->setMinimumHeight(220);
    lay->addWidget(m_area, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_ok = new QPushButton(QStringLiteral("Ｏ　Ｋ"), card);
    m_ok->setObjectName(QStringLiteral("okdabutton"));
    m_ok->setAutoDefault(false);
    m_ok->setMinimumWidth(160);
    buttons->addWidget(m_ok);
    lay->addLayout(buttons);

    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(32);
    shadow->setOffset(0, 6);
    shadow->setColor(QColor(0, 0, 0, 110));
    card->setGraphicsEffect(shadow);

    auto show = [this, panel] { m_area->setHtml(panel->fields[QStringLiteral("hyouzi")]); };
    // With the view as context object, the connection ends when the view is destroyed, and the
    // lambda cannot run with a dead m_area.
    connect(&panel->fields, &Fields::changed, this, [show](const QString& name) {
        if (name == QLatin1String("hyouzi"))
            show();
    });
    connect(m_area, &QTextBrowser::anchorClicked, panel, &ServerMessagePanel::onLinkClicked);
    // The OK waits for a mouse press.
    connect(m_ok, &QPushButton::pressed, panel, &ServerMessagePanel::onOkPressed);
    // The field may have been filled before this view existed, and changed() does not repeat for
    // it.
    show();
}

} // namespace kaden

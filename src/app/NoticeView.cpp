#include "NoticeView.h"

#include "FormView.h"
#include "NoticeBox.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaden {

NoticeView::NoticeView(NoticeBox* box, QWidget* parent) : QFrame(parent), m_box(box) {
    setObjectName(box->instanceName());
    setAttribute(Qt::WA_StyledBackground, true);
    setProperty("notice", true);
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(24, 18, 24, 16);
    lay->setSpacing(12);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("tyuitext"));
    m_text->setWordWrap(true);
    m_text->setTextFormat(Qt::PlainText);
    lay->addWidget(m_text);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    m_ok = new QPushButton(box->okLabel(), this);
    m_ok->setObjectName(QStringLiteral("okdabutton"));
    m_ok->setMinimumWidth(120);
    m_ok->installEventFilter(this);
    row->addWidget(m_ok);
    lay->addLayout(row);
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    connect(m_ok, &QPushButton::pressed, box, &NoticeBox::pressOk);
    connect(box, &NoticeBox::changed, this, &NoticeView::update);
    hide();
}

bool NoticeView::eventFilter(QObject* o, QEvent* e) {
    if (o == m_ok && e->type() == QEvent::Enter && m_box)
        m_box->pointerOnOk();
    return false;
}

void NoticeView::place() {
    if (!m_box || !parentWidget())
        return;
    const int w = qMin(parentWidget()->width() - 40, 720);
    setFixedWidth(w);
    adjustSize();
    const int maxY = qMax(0, parentWidget()->height() - height() - 10);
    move((parentWidget()->width() - w) / 2, qMin(m_box->y(), maxY));
}

void NoticeView::update() {
    if (!m_box)
        return;
    m_ok->setText(m_box->okLabel());
    QString text = m_box->tyuitext();
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    m_text->setText(text);
    m_text->setStyleSheet(QStringLiteral("color: %1; font-size: 15pt;").arg(cssColor(m_box->color())));
    switch (m_box->phase()) {
    case NoticeBox::Phase::hidden:
        hide();
        break;
    case NoticeBox::Phase::shown:
        setWindowOpacity(1.0);
        place();
        show();
        raise();
        break;
    case NoticeBox::Phase::closing:
        break; // the closing run is short; hidden when it ends
    }
}

} // namespace kaden

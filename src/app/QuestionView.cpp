/*
 * Builds the card that shows a question over its form and turns Enter and Esc into presses of the
 * two answer buttons. The texts and buttons come from the model's table by way of the form binder;
 * the constructor only places and styles them. The key handler hands presses to the model's fields
 * and keeps no answer itself, so the model decides whether a press counts.
 */
#include "QuestionView.h"

#include "QuestionPanel.h"
#include "ViewHelpers.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kaden {

QuestionView::QuestionView(QuestionPanel* model, QWidget* parent) : ScreenView(model, parent), m_model(model) {
    FormBinder* f = makeForm(model->table());
    // The form stays in sight under the question.
    setAutoFillBackground(false);
    // Qt style sheets write the namespace separator as "--". The alpha of 120 out of 255 dims the
    // form and still lets it show through.
    setStyleSheet(QStringLiteral("kaden--QuestionView, QWidget#%1 { background: rgba(20, 40, 70, 120); }")
                      .arg(model->instanceName()));

    auto* outer = new QVBoxLayout(this);
    // Spare height is shared 1 above to 2 below, so the card sits a little over the middle.
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    QFrame* c = view::card(this);
    c->setMaximumWidth(720);
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(32, 24, 32, 24);
    v->setSpacing(14);
    // The casts are unchecked: the panel's table must keep declaring situmon and syousai as
    // labels.
    auto* text = static_cast<QLabel*>(f->widget(QStringLiteral("situmon")));
    text->setProperty("role", QStringLiteral("heading"));
    v->addWidget(text);
    auto* detail = static_cast<QLabel*>(f->widget(QStringLiteral("syousai")));
    detail->setProperty("role", QStringLiteral("hint"));
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    v->addWidget(detail);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QWidget* no = f->widget(QStringLiteral("nobutton"));
    view::setFlavor(no, QStringLiteral("secondary"));
    buttons->addWidget(no);
    buttons->addWidget(f->widget(QStringLiteral("yesbutton")));
    v->addLayout(buttons);
    row->addWidget(c, 4);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(2);
}

void QuestionView::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Escape) {
        m_model->fields.userPress(QStringLiteral("nobutton"), -1);
        return;
    }
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        // On a focused answer button, that answer; anywhere else the first.
        const QWidget* focused = focusWidget();
        // With no focused child the pointer is null and the first answer is taken.
        const QString name = focused && focused->objectName() == QLatin1String("nobutton")
                                 ? QStringLiteral("nobutton")
                                 : QStringLiteral("yesbutton");
        m_model->fields.userPress(name, -1);
        return;
    }
    ScreenView::keyPressEvent(e);
}

} // namespace kaden

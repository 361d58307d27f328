#include "ViewHelpers.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace kaden::view {

QFrame* card(QWidget* parent) {
    auto* f = new QFrame(parent);
    f->setObjectName(QStringLiteral("card"));
    return f;
}

QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    if (!role.isEmpty()) l->setProperty("role", role);
    return l;
}

QLabel* fieldLabel(const QString& name, const QString& role, QWidget* parent) {
    QLabel* l = roleLabel(QString(), role, parent);
    l->setObjectName(name);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText); // a value shown, not markup
    return l;
}

QGridLayout* headedGrid(QFrame* c, const QString& heading) {
    auto* v = new QVBoxLayout(c);
    v->setContentsMargins(20, 14, 20, 16);
    v->setSpacing(10);
    v->addWidget(roleLabel(heading, QStringLiteral("heading"), c));
    auto* g = new QGridLayout;
    g->setHorizontalSpacing(10);
    g->setVerticalSpacing(8);
    v->addLayout(g);
    v->addStretch(1);
    return g;
}

void setFlavor(QWidget* button, const QString& flavor) {
    if (button) button->setProperty("flavor", flavor);
}

QHBoxLayout* line(std::initializer_list<QWidget*> widgets) {
    auto* l = new QHBoxLayout;
    for (QWidget* w : widgets)
        l->addWidget(w);
    l->addStretch(1);
    return l;
}

} // namespace kaden::view

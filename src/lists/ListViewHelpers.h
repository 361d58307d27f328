#pragma once
#include <QString>

class QFrame;
class QLabel;
class QWidget;
class QGridLayout;

// Small layout pieces the list screens share; the look itself is the
// window's one style sheet (cards, roles, flavours).
namespace kaden {
class FormBinder;
}

namespace kaden::listview {

QFrame* card(QWidget* parent);
QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent);
// A card with a heading and a grid under it.
QGridLayout* headedGrid(QFrame* card, const QString& heading);
void setFlavor(QWidget* button, const QString& flavor);
// The binder makes a caption for every labelled control; those a view lays
// out otherwise (still children of the view itself) are removed.
void dropUnplacedLabels(FormBinder* form, QWidget* view);

} // namespace kaden::listview

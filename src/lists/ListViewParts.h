#pragma once
#include <QString>

class QFrame;
class QLabel;
class QWidget;
class QGridLayout;

// Small layout pieces the list screens share; the look itself is the
// window's one style sheet (cards, roles, flavours).
namespace kaden::listview {

QFrame* card(QWidget* parent, const QString& objectName = {});
QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent);
// A card with a heading and a grid under it.
QGridLayout* headedGrid(QFrame* card, const QString& heading);
void setFlavor(QWidget* button, const QString& flavor);

} // namespace kaden::listview

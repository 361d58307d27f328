#pragma once
#include <QString>
#include <initializer_list>

class QFrame;
class QLabel;
class QWidget;
class QGridLayout;
class QHBoxLayout;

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
// Widgets side by side, the rest of the line left free.
QHBoxLayout* line(std::initializer_list<QWidget*> widgets);

} // namespace kaden::listview

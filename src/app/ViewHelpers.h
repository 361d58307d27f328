#pragma once
#include <QString>
#include <initializer_list>

class QFrame;
class QLabel;
class QWidget;
class QGridLayout;
class QHBoxLayout;

#include "util/Export.h"

// The small layout pieces every view shares; the look itself is the
// window's one style sheet (cards, roles, flavours).
namespace kaden::view {

KADEN_EXPORT QFrame* card(QWidget* parent);
// A label with a style role ("heading", "muted", "hint", "message" ...).
KADEN_EXPORT QLabel* roleLabel(const QString& text, const QString& role, QWidget* parent);
// An empty, word-wrapping label a model's field fills, found by its name.
KADEN_EXPORT QLabel* fieldLabel(const QString& name, const QString& role, QWidget* parent);
// A card with a heading and a grid under it.
KADEN_EXPORT QGridLayout* headedGrid(QFrame* card, const QString& heading);
KADEN_EXPORT void setFlavor(QWidget* button, const QString& flavor);
// Widgets side by side, the rest of the line left free.
KADEN_EXPORT QHBoxLayout* line(std::initializer_list<QWidget*> widgets);

} // namespace kaden::view

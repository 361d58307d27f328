#pragma once
#include <QString>
#include <initializer_list>

class QFrame;
class QLabel;
class QWidget;
class QGridLayout;
class QHBoxLayout;
class QScrollArea;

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
// The content in a frameless scroll area over the page's background: a
// window lower or narrower than the content scrolls it, rather than
// squeezing its controls over each other.
KADEN_EXPORT QScrollArea* scrolling(QWidget* content, QWidget* parent);

} // namespace kaden::view

#include <QScrollArea>
#include <QList>

namespace kaden::view {

// The cards of a screen in a grid that reflows: from `wideFrom` pixels wide
// each card sits at its place in the grid; narrower, the cards stand in one
// column in the order they were added. When the window is smaller than the
// cards need, they scroll instead of being squeezed over each other. Every
// screen with cards lays them out with this one class.
class KADEN_EXPORT CardFlow : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kWideFrom = 1000;
    explicit CardFlow(QWidget* parent, int wideFrom = kWideFrom);
    // A card (or any widget) and its place in the wide grid.
    void add(QWidget* card, int row, int column, int rowSpan = 1, int columnSpan = 1);
    // A column's share of the width in the wide grid.
    void setColumnStretch(int column, int stretch);
    // The grid's margins and spacing are the view's to set.
    QGridLayout* grid() const { return m_grid; }
    QWidget* inner() const { return m_inner; }
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void arrange(bool wide);

    struct Place {
        QWidget* widget;
        int row, column, rowSpan, columnSpan;
    };
    QList<Place> m_places;
    QList<QPair<int, int>> m_stretches;
    QWidget* m_inner;
    QGridLayout* m_grid;
    int m_wideFrom;
    bool m_wide = true;
};

} // namespace kaden::view

class QBoxLayout;

namespace kaden::view {

// A row of groups of controls (a note with its buttons, the print buttons,
// the close button): side by side where they fit, one group under the other
// where they do not, so that a button is never squeezed below its text.
class KADEN_EXPORT GroupRow : public QWidget {
    Q_OBJECT
public:
    explicit GroupRow(QWidget* parent);
    // A new group at the end of the row; stretch as in a box layout.
    QHBoxLayout* addGroup(int stretch = 0);
    bool isStacked() const;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QBoxLayout* m_box;
    QList<QHBoxLayout*> m_groups;
};

} // namespace kaden::view


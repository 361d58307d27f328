#pragma once
#include "util/Export.h"

#include <QColor>
#include <QPoint>
#include <QWidget>

namespace kaden {

// A soft shadow under a card that floats over a screen (a notice, a message
// panel). It is painted as a few translucent rounded rectangles on a widget of
// its own, stacked right under the card and following its place, size and
// visibility, so that it keeps no picture of the card: a graphics effect
// would render the card into buffers of its size (some 3 to 4 MiB for a card
// of a message panel) and blur them at every paint. It takes no input and has
// no accessible part. It stands beside the card, in the card's parent, and
// goes with the card.
class KADEN_EXPORT SoftShadow : public QWidget {
    Q_OBJECT
public:
    // `blur`: how far the shadow reaches past the card's edge; `radius`: the
    // card's corner radius.
    static SoftShadow* attach(QWidget* card, int blur, QPoint offset, QColor color, int radius);

    QRect shadowRect() const; // in the card parent's coordinates

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    SoftShadow(QWidget* card, int blur, QPoint offset, QColor color, int radius);
    void follow();

    QWidget* m_card;
    int m_blur;
    QPoint m_offset;
    QColor m_color;
    int m_radius;
};

} // namespace kaden

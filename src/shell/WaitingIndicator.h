#pragma once
#include "util/Export.h"
#include <QLabel>
#include <QList>
#include <QRect>
#include <QSize>

namespace kaden {

// 「通信中…」, shown in the window while a screen waits for the server. It
// stands where it leaves every control in sight: in the window's lower right
// corner where that is free, else the nearest free place along the bottom or
// the top edge, else the nearest free place anywhere. Free means clear of
// the buttons, fields and lists a user sees (not those under an opaque
// screen) and of the notices, and where it can, of texts too. It takes no
// clicks: a press meant for what lies under it goes there.
class KADEN_EXPORT WaitingIndicator : public QLabel {
    Q_OBJECT
public:
    explicit WaitingIndicator(QWidget* window);
    // Shown or hidden; shown, it stays where it is while that is still free
    // and the window keeps its size, else it moves to the best free place.
    void showWaiting(bool waiting);

    // What a place must keep clear of, in the window's coordinates: the
    // controls and notices a user sees there, and the texts.
    struct InSight {
        QList<QRect> controls;
        QList<QRect> texts;
    };
    static InSight inSight(const QWidget* window, const QWidget* except = nullptr);
    // Where a box of this size goes in a window of this size.
    static QRect place(const QSize& window, const QSize& box, const InSight& keep);

private:
    QSize m_placedIn; // the window's size where it was placed; invalid while hidden
};

} // namespace kaden

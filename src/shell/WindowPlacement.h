#pragma once
#include "util/Export.h"

#include <QHash>
#include <QRect>
#include <QString>
#include <optional>

class QWidget;

namespace kaden {

// Where the window opens. A size and position remembered for the screen it
// opens on are taken where they still fit that screen's free area (a screen
// changed since, or a tablet turned, and they are not); otherwise the
// window opens at the default size, centred on the free area. A screen
// whose free area cannot hold the default size (a tablet upright, a small
// laptop) is used whole: the window opens maximized, as it does when what
// was remembered is the whole free area. Never smaller than the minimum,
// unless the screen itself is.
struct KADEN_EXPORT WindowPlacement {
    static constexpr QSize kDefault{1280, 800};
    static constexpr QSize kMinimum{640, 480};
    // The window's normal geometry, and whether it opens maximized over it.
    QRect geometry;
    bool maximized = false;
    bool operator==(const WindowPlacement&) const = default;
    static WindowPlacement place(const QRect& available, const std::optional<QRect>& remembered);
};

// The remembered placements, one per screen, in a small local file
// (kaden/window.ini in the home folder: "x,y,width,height screen" a line),
// read bounded and written whole through a temporary file, as the client's
// other local files are.
class KADEN_EXPORT WindowMemory {
public:
    explicit WindowMemory(QString file);
    std::optional<QRect> recall(const QString& screen) const;
    // Remembers and writes the file; false when it could not be written.
    bool remember(const QString& screen, const QRect& geometry);

    // A screen by its name and size, so that another screen under the same
    // name (a new monitor, a turned tablet) starts afresh.
    static QString screenKey(const QWidget* window);

private:
    QString m_file;
    QHash<QString, QRect> m_placements;
};

// Places the window on its screen from the memory file, and the minimum size.
KADEN_EXPORT void placeWindow(QWidget* window, const QString& memoryFile);
// Remembers where the window is now for its screen (a maximized window: the
// geometry it returns to).
KADEN_EXPORT bool rememberWindow(const QWidget* window, const QString& memoryFile);

} // namespace kaden

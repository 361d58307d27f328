/*
 * Gives a window its size and position from a small text file of geometries, one line per screen,
 * and writes the window's present one back. placeWindow() looks up the screen's key and lets
 * place() decide whether the remembered rectangle still fits. rememberWindow() loads the file
 * first and then rewrites it whole, so other screens' entries are carried over, up to
 * kScreensKept. Both take the key from screenKey(), so a change to its format orphans the lines
 * already saved.
 */
#include "WindowPlacement.h"

#include "util/LocalFile.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace kaden {

namespace {
constexpr qint64 kMemoryFileCap = 8 * 1024;
constexpr int kScreensKept = 8;
} // namespace

// A remembered rectangle counts only if it lies wholly inside the available area: with 1920 by
// 1040 at the origin, one at x 1800 and 800 wide ends at 2599 and is dropped for the centred
// default. One that equals the area comes back as maximized.
WindowPlacement WindowPlacement::place(const QRect& available, const std::optional<QRect>& remembered) {
    const QSize least = kMinimum.boundedTo(available.size());
    if (remembered && remembered->isValid() && available.contains(*remembered) &&
        remembered->width() >= least.width() && remembered->height() >= least.height())
        return {*remembered, *remembered == available};
    if (kDefault.width() > available.width() || kDefault.height() > available.height())
        return {available, true};
    QRect r(QPoint(), kDefault);
    r.moveCenter(available.center());
    return {r, false};
}

WindowMemory::WindowMemory(QString file) : m_file(std::move(file)) {
    const LocalRead read = readLocalFile(m_file, kMemoryFileCap);
    for (const QByteArray& line : localLines(read)) {
        // The key may hold spaces itself, so the first one splits the line: "100,50,800,600 DP-1
        // 1920x1080" gives four numbers and the key "DP-1 1920x1080". A malformed line is skipped
        // and the rest still load.
        const qsizetype space = line.indexOf(' ');
        if (space <= 0)
            continue;
        const QList<QByteArray> n = line.left(space).split(',');
        const QString screen = QString::fromUtf8(line.mid(space + 1)).trimmed();
        if (n.size() != 4 || screen.isEmpty())
            continue;
        bool ok[4];
        const QRect r(n[0].toInt(&ok[0]), n[1].toInt(&ok[1]), n[2].toInt(&ok[2]), n[3].toInt(&ok[3]));
        if (ok[0] && ok[1] && ok[2] && ok[3] && r.isValid() && m_placements.size() < kScreensKept)
            m_placements.insert(screen, r);
    }
}

std::optional<QRect> WindowMemory::recall(const QString& screen) const {
    const auto it = m_placements.constFind(screen.trimmed());
    if (it == m_placements.cend())
        return std::nullopt;
    return *it;
}

bool WindowMemory::remember(const QString& screen, const QRect& geometry) {
    const QString key = screen.trimmed();
    if (key.isEmpty() || !geometry.isValid())
        return false;
    // Only a new screen pushes an entry out; updating a known one at the limit drops nothing.
    if (!m_placements.contains(key) && m_placements.size() >= kScreensKept)
        m_placements.erase(m_placements.begin());
    m_placements.insert(key, geometry);
    QByteArray text;
    for (auto it = m_placements.cbegin(); it != m_placements.cend(); ++it) {
        QString s = it.key();
        s.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        // The key goes in last, so a percent sign in a screen's name is not taken for a
        // placeholder.
        text += QStringLiteral("%1,%2,%3,%4 %5\n")
                    .arg(it->x())
                    .arg(it->y())
                    .arg(it->width())
                    .arg(it->height())
                    .arg(s)
                    .toUtf8();
    }
    return writeLocalFile(m_file, text);
}

QString WindowMemory::screenKey(const QWidget* window) {
    const QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    // With no screen the key is empty, which remember() refuses and recall() never finds.
    if (!s)
        return {};
    const QString name = s->name().trimmed().isEmpty() ? QStringLiteral("screen") : s->name().trimmed();
    return QStringLiteral("%1 %2x%3").arg(name).arg(s->size().width()).arg(s->size().height());
}

void placeWindow(QWidget* window, const QString& memoryFile) {
    const QScreen* s = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = s ? s->availableGeometry() : QRect(QPoint(), WindowPlacement::kDefault);
    window->setMinimumSize(WindowPlacement::kMinimum.boundedTo(available.size()));
    const WindowPlacement p =
        WindowPlacement::place(available, WindowMemory(memoryFile).recall(WindowMemory::screenKey(window)));
    window->resize(p.geometry.size());
    window->move(p.geometry.topLeft());
    // Only the maximized flag changes; the window's other state flags stay.
    if (p.maximized)
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
    else
        window->setWindowState(window->windowState() & ~Qt::WindowMaximized);
}

bool rememberWindow(const QWidget* window, const QString& memoryFile) {
    WindowMemory memory(memoryFile);
    // A maximized or full-screen window is saved with the rectangle it would return to. Otherwise
    // pos() and size() match the move() and resize() in placeWindow().
    const QRect normal = window->isMaximized() || window->isFullScreen() ? window->normalGeometry()
                                                                           : QRect(window->pos(), window->size());
    return memory.remember(WindowMemory::screenKey(window), normal);
}

} // namespace kaden

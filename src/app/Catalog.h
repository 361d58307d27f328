#pragma once
#include "util/Export.h"

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kaden {

class App;
class Screen;
class ScreenView;

// Which screens are children of which, and the view of each. The
// composition folder (src/shell) fills one catalogue with every feature;
// the application object gets it at start and each parent creates its
// children from it, so that a screen starts a child by instance name
// (`startChild("tourokumc", values)`) without knowing its class.
struct KADEN_EXPORT ScreenEntry {
    QString instanceName;
    // The parent's instance name; "grandparent/parent" where two parents
    // share a name (the refund history and the confirmation module's list
    // are both `haraikakuninmc`).
    QString parentName;
    // Empty for a screen its parent makes itself; the entry then only gives its view.
    std::function<Screen*(App*, Screen*)> make;
    // The view, built when the screen first opens; empty for screens
    // without one of their own (write-outs).
    std::function<ScreenView*(Screen*, QWidget*)> view = {};

    // Whether this entry is a child of `parent`.
    bool belongsUnder(const Screen* parent) const;
};

class KADEN_EXPORT Catalog {
public:
    Catalog() = default;
    Catalog(std::initializer_list<ScreenEntry> entries) : m_entries(entries) {}
    void add(ScreenEntry entry) { m_entries.append(std::move(entry)); }
    const QList<ScreenEntry>& entries() const { return m_entries; }
    // The entry of a screen with its view maker, null when it has no view.
    const ScreenEntry* viewOf(const Screen* screen) const;

    // A maker of a screen model of class T.
    template <typename T>
    static std::function<Screen*(App*, Screen*)> screen() {
        return [](App* app, Screen* parent) -> Screen* { return new T(app, parent); };
    }
    // A maker of the view V of a model of class M.
    template <typename V, typename M>
    static std::function<ScreenView*(Screen*, QWidget*)> view() {
        return [](Screen* model, QWidget* parent) -> ScreenView* { return new V(static_cast<M*>(model), parent); };
    }

private:
    QList<ScreenEntry> m_entries;
};

// Creates the catalogued children of a screen (and theirs, recursively).
// A child reaches the server through the same host as its parent, so the
// screens of a module use the module's base URL and notice box.
KADEN_EXPORT void createCatalogChildren(Screen* parent);

} // namespace kaden

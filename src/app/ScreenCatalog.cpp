#include "ScreenCatalog.h"

#include "App.h"

// Feature screens: one include and one line each.

namespace kaden {

namespace {
template <typename T>
std::function<Screen*(App*, Screen*)> maker() {
    return [](App* app, Screen* parent) -> Screen* { return new T(app, parent); };
}
} // namespace

const QList<ScreenEntry>& screenCatalog() {
    static const QList<ScreenEntry> entries = {
        // {"tourokumc", "mainmc", maker<RegistrationScreen>()},
    };
    return entries;
}

void createCatalogChildren(Screen* parent) {
    for (const ScreenEntry& e : screenCatalog()) {
        if (parent->instanceName() != QLatin1String(e.parentName))
            continue;
        if (parent->child(QLatin1String(e.instanceName)))
            continue;
        Screen* child = e.make(parent->app(), parent);
        createCatalogChildren(child);
    }
}

} // namespace kaden

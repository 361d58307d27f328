#include "Catalog.h"

#include "App.h"

namespace kaden {

bool ScreenEntry::belongsUnder(const Screen* parent) const {
    const QStringList names = parentName.split(QLatin1Char('/'));
    for (auto it = names.crbegin(); it != names.crend(); ++it) {
        if (!parent || parent->instanceName() != *it)
            return false;
        parent = parent->parentScreen();
    }
    return true;
}

const ScreenEntry* Catalog::viewOf(const Screen* screen) const {
    for (const ScreenEntry& e : m_entries)
        if (e.instanceName == screen->instanceName() && e.view && e.belongsUnder(screen->parentScreen()))
            return &e;
    return nullptr;
}

void createCatalogChildren(Screen* parent) {
    const Catalog* catalog = parent->app() ? parent->app()->catalog() : nullptr;
    if (!catalog)
        return;
    for (const ScreenEntry& e : catalog->entries()) {
        // An entry without a maker only gives the view of a screen that its
        // parent makes itself (the questions over forms).
        if (!e.make || !e.belongsUnder(parent) || parent->child(e.instanceName))
            continue;
        Screen* child = e.make(parent->app(), parent);
        child->channel.setHost(parent->channel.host());
        createCatalogChildren(child);
    }
}

} // namespace kaden

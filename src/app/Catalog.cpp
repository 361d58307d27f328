#include "Catalog.h"

#include "App.h"

namespace kaden {

const ScreenEntry* Catalog::viewOf(const QString& instanceName) const {
    for (const ScreenEntry& e : m_entries)
        if (e.instanceName == instanceName && e.view)
            return &e;
    return nullptr;
}

void createCatalogChildren(Screen* parent) {
    const Catalog* catalog = parent->app() ? parent->app()->catalog() : nullptr;
    if (!catalog)
        return;
    for (const ScreenEntry& e : catalog->entries()) {
        if (parent->instanceName() != e.parentName || parent->child(e.instanceName))
            continue;
        Screen* child = e.make(parent->app(), parent);
        createCatalogChildren(child);
    }
}

} // namespace kaden

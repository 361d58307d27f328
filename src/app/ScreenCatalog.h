#pragma once
#include <QString>
#include <functional>

namespace kaden {

class App;
class Screen;

// Which screen models are children of which. A parent creates its children
// from this list when it is built, so that a screen can start a child by its
// instance name (`child("tourokumc")->start()`) without knowing its class,
// and a feature is added by one line in ScreenCatalog.cpp.
struct ScreenEntry {
    const char* instanceName;
    const char* parentName;
    std::function<Screen*(App*, Screen*)> make;
};

const QList<ScreenEntry>& screenCatalog();
// Creates the catalogued children of a screen (and theirs, recursively).
void createCatalogChildren(Screen* parent);

} // namespace kaden

#pragma once
#include <QString>
#include <functional>

class QWidget;

namespace kaden {

class Screen;
class ScreenView;

// The view of each catalogued screen, by instance name. A parent view hosts
// the views of its model's children from this list (hostCatalogChildren).
struct ViewEntry {
    const char* instanceName;
    std::function<ScreenView*(Screen*, QWidget*)> make;
};

const QList<ViewEntry>& viewCatalog();
// Creates and hosts the views of every child of the parent view's model that
// has a catalogued view (recursively through the new views).
void hostCatalogChildren(ScreenView* parentView);

} // namespace kaden

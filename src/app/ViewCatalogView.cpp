/*
 * Maps a screen's instance name to a function that builds its view, and uses that table to build a
 * tree of views mirroring the tree of screens. hostCatalogChildren takes a parent view's model,
 * looks up its child screens by name, hosts the views it makes and repeats this for each of them.
 */
#include "ViewCatalogView.h"

#include "Screen.h"
#include "ScreenView.h"
#include "contracts/CalculatorScreen.h"
#include "contracts/CalculatorView.h"
#include "contracts/ContractConfirmationScreen.h"
#include "contracts/ContractConfirmationView.h"
#include "contracts/RegistrationScreen.h"
#include "contracts/RegistrationView.h"
#include "lists/ContractListScreen.h"
#include "lists/ContractListView.h"
#include "lists/CustomerSearchScreen.h"
#include "lists/CustomerSearchView.h"

// Feature views: one include and one line each.

namespace kaden {

namespace {
template <typename V, typename M>
std::function<ScreenView*(Screen*, QWidget*)> viewMaker() {
    // The cast is unchecked: the instance name alone decides which class the model is taken for,
    // so an entry must pair a name with the class of the screens that bear it.
    return [](Screen* model, QWidget* parent) -> ScreenView* { return new V(static_cast<M*>(model), parent); };
}
} // namespace

const QList<ViewEntry>& viewCatalog() {
    static const QList<ViewEntry> entries = {
        {"tourokumc", viewMaker<RegistrationView, RegistrationScreen>()},
        {"keisanmc", viewMaker<CalculatorView, CalculatorScreen>()},
        {"ichiranmc", viewMaker<ContractListView, ContractListScreen>()},
        {"kakuninmc", viewMaker<ContractConfirmationView, ContractConfirmationScreen>()},
        {"kensakumc", viewMaker<CustomerSearchView, CustomerSearchScreen>()},
    };
    return entries;
}

void hostCatalogChildren(ScreenView* parentView) {
    Screen* model = parentView->screenModel();
    for (Screen* child : model->childScreens()) {
        for (const ViewEntry& e : viewCatalog()) {
            // A child without an entry gets no view, and the walk does not go on to its own
            // children.
            if (child->instanceName() != QLatin1String(e.instanceName))
                continue;
            ScreenView* v = e.make(child, parentView);
            parentView->hostChild(v);
            hostCatalogChildren(v);
        }
    }
}

} // namespace kaden

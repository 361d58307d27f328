/*
 * Holds the parent-to-child table of the feature screens and builds screen subtrees from it.
 * createCatalogChildren() looks up the entries whose parent name matches the screen, makes the
 * children it does not have yet and does the same for each new one.
 */
#include "ScreenCatalog.h"

#include "App.h"
#include "contracts/CalculatorScreen.h"
#include "contracts/ContractConfirmationScreen.h"
#include "contracts/RegistrationScreen.h"
#include "lists/ContractListScreen.h"
#include "lists/CustomerSearchScreen.h"
#include "lists/WriteOut.h"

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
        {"tourokumc", "mainmc", maker<RegistrationScreen>()},
        {"keisanmc", "mainmc", maker<CalculatorScreen>()},
        {"ichiranmc", "mainmc", maker<ContractListScreen>()},
        {"kakuninmc", "ichiranmc", maker<ContractConfirmationScreen>()},
        {"kensakumc", "tourokumc", maker<CustomerSearchScreen>()},
        {"keiyakumc", "mainmc", maker<ContractWriteOutScreen>()},
        {"haraihtmlcm", "mainmc", maker<RefundWriteOutScreen>()},
        {"keiyakumc", "ichiranmc", maker<ContractWriteOutScreen>()},
        {"haraihtmlcm", "ichiranmc", maker<RefundWriteOutScreen>()},
    };
    return entries;
}

void createCatalogChildren(Screen* parent) {
    for (const ScreenEntry& e : screenCatalog()) {
        if (parent->instanceName() != QLatin1String(e.parentName))
            continue;
        // A child the screen already has under this name is left as it is, and the recursion does
        // not enter it.
        if (parent->child(QLatin1String(e.instanceName)))
            continue;
        Screen* child = e.make(parent->app(), parent);
        // The recursion ends because no chain of names in the table leads back to itself: mainmc,
        // ichiranmc, kakuninmc, stop.
        createCatalogChildren(child);
    }
}

} // namespace kaden

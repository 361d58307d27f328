#pragma once
#include <QString>
#include <QtPlugin>

class QWidget;

namespace kaden {

class App;
class Screen;

// What the host gives a separately loaded module: the session values and
// operations it may use, nothing more. The module keeps no pointer past
// mcunload().
class ModuleHost {
public:
    virtual ~ModuleHost() = default;
    // The base URL of the host, copied once by the module when it starts.
    virtual QString mainurl() const = 0;
    virtual QString setuyomu(const QString& key) const = 0;
    virtual QString idwa() const = 0;
    // The main menu's busy flag `dame`.
    virtual void setMenuBusy(bool busy) = 0;
    // The main menu's loading indicator back to rest.
    virtual void lodhingstop() = 0;
    // The module is done: the host removes it (after the current step).
    virtual void mcunload() = 0;

    // Where the module's screens hang in the host: the screen tree it ticks
    // with (the main menu, as parent) and the widget its view covers.
    virtual App* screenApp() const = 0;
    virtual Screen* screenParent() const = 0;
    virtual QWidget* viewParent() const = 0;
};

// The module's entry point, the plugin's root object.
class ConfirmationModuleInterface {
public:
    virtual ~ConfirmationModuleInterface() = default;
    // Starts the module over the host. The module owns what it creates and
    // removes it in stop().
    virtual void start(ModuleHost* host) = 0;
    virtual void stop() = 0;
    // The module's top widget while it runs.
    virtual QWidget* view() const = 0;
    virtual Screen* shell() const = 0;
};

// The version of this interface; a module built for another one is refused.
inline constexpr int kModuleInterfaceVersion = 1;

} // namespace kaden

#define KADEN_MODULE_IID "kaden.ConfirmationModule/1"
Q_DECLARE_INTERFACE(kaden::ConfirmationModuleInterface, KADEN_MODULE_IID)

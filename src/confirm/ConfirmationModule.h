#pragma once
#include "app/ModuleHost.h"

#include <QObject>
#include <QPointer>

namespace kaden {

class ModuleShell;
class ModuleView;

// The plugin's root object: starts the shell over the host and removes it.
class ConfirmationModule : public QObject, public ConfirmationModuleInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID KADEN_MODULE_IID FILE "confirm.json")
    Q_INTERFACES(kaden::ConfirmationModuleInterface)
public:
    ~ConfirmationModule() override;
    void start(ModuleHost* host) override;
    void stop() override;
    QWidget* view() const override;
    Screen* shell() const override;

private:
    ModuleShell* m_shell = nullptr;
    ModuleView* m_view = nullptr;
};

} // namespace kaden

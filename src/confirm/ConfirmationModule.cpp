#include "ConfirmationModule.h"

#include "ModuleShell.h"
#include "ModuleView.h"

namespace kaden {

ConfirmationModule::~ConfirmationModule() { stop(); }

void ConfirmationModule::start(ModuleHost* host) {
    stop();
    m_shell = new ModuleShell(host);
    m_view = new ModuleView(m_shell, host->viewParent());
    m_shell->start();
}

void ConfirmationModule::stop() {
    // Everything this library made goes before the library itself does.
    delete m_view;
    m_view = nullptr;
    delete m_shell;
    m_shell = nullptr;
}

QWidget* ConfirmationModule::view() const { return m_view; }
Screen* ConfirmationModule::shell() const { return m_shell; }

} // namespace kaden

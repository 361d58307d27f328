#include "ModuleShell.h"

#include "PendingApplicationsScreen.h"
#include "app/App.h"
#include "app/Catalog.h"
#include "app/ModuleHost.h"

namespace kaden {

ModuleShell::ModuleShell(ModuleHost* host)
    : Screen(QStringLiteral("subharaikakuninmc"), host->screenApp(), host->screenParent()), m_host(host),
      m_gaidmc(QStringLiteral("gaidmc"), NoticeBox::Form::click, this) {
    channel.setHost(this);
    m_gaidmc.setObjectName(QStringLiteral("gaidmc"));
    m_list = new PendingApplicationsScreen(this);
    // The application detail under the list comes from the client's
    // catalogue; it reaches the server through this shell, like the list.
    createCatalogChildren(m_list);
}

void ModuleShell::start() {
    mainurl = m_host->mainurl();
    gaidcolor = 0x006600;
    gaidy = 200;
    Screen::start();
    m_list->start();
}

void ModuleShell::gaid(const QString& text, quint32 rgb, int y) {
    gaidcolor = rgb;
    gaidy = y;
    m_gaidmc.show(text, rgb, y);
}

Transport* ModuleShell::transport() { return static_cast<ChannelHost*>(app())->transport(); }

// A notice of a request or a button (the application detail's): above the
// pointer, as every caller asks, in the module's box 10 down the window.
void ModuleShell::channelNotice(const QString& text, quint32 rgb, bool) {
    gaid(text, rgb, app()->noticeY() - 10);
}

void ModuleShell::channelReplied() { static_cast<ChannelHost*>(app())->channelReplied(); }

void ModuleShell::tick() { m_gaidmc.tick(); }

} // namespace kaden

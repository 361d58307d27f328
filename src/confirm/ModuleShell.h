#pragma once
#include "app/NoticeBox.h"
#include "app/Screen.h"

namespace kaden {

class ModuleHost;
class PendingApplicationsScreen;

// The module's shell `subharaikakuninmc`: its copy of the host's base URL,
// its own notice box `gaidmc`, and the pending-application list on it.
// Every request of the module goes to the copied URL.
class ModuleShell : public Screen, public ChannelHost {
    Q_OBJECT
    Q_PROPERTY(QString mainurl MEMBER mainurl)
public:
    explicit ModuleShell(ModuleHost* host);
    void start() override;
    ModuleHost* host() const { return m_host; }
    PendingApplicationsScreen* haraikakuninmc() const { return m_list; }

    // The module's notice: text in the colour at the height, like the application's.
    void gaid(const QString& text, quint32 rgb, int y);
    NoticeBox& gaidmc() { return m_gaidmc; }
    QString mainurl;
    quint32 gaidcolor = 0x006600;
    int gaidy = 200;

    // ChannelHost
    QString baseUrl() const override { return mainurl; }
    Transport* transport() override;
    void channelNotice(const QString& text, quint32 rgb, bool second) override;
    void channelReplied() override;

protected:
    void tick() override;

private:
    ModuleHost* m_host;
    NoticeBox m_gaidmc;
    PendingApplicationsScreen* m_list;
};

} // namespace kaden

#pragma once
#include "util/Export.h"
#include <QWidget>

class QLabel;

namespace kaden {

class App;
class ModuleLoader;
class NoticeView;
class ScreenView;

// The one window: the start-up pages of the application object, the panels
// and the main menu as overlays, the notice boxes on top of everything, and
// the waiting indicator whenever a screen waits for the server.
class KADEN_EXPORT MainWindowView : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowView(App* app, QWidget* parent = nullptr);
    App* app() const { return m_app; }
    NoticeView* gaidView() const { return m_gaid; }
    NoticeView* gaidxView() const { return m_gaidx; }
    QWidget* connectionPage() const { return m_connection; }
    QWidget* loginPage() const { return m_login; }
    ScreenView* appView() const { return m_appView; }
    // Loads the confirmation module for the main menu (null without a menu).
    ModuleLoader* moduleLoader() const { return m_modules; }
    bool eventFilter(QObject* o, QEvent* e) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildConnectionPage();
    void buildLoginPage();
    void refresh();

    App* m_app;
    ScreenView* m_appView;
    QWidget* m_connection = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_lockPage = nullptr;
    QWidget* m_retryRow = nullptr;
    QLabel* m_waiting = nullptr;
    QLabel* m_toggleText = nullptr;
    NoticeView* m_gaid;
    NoticeView* m_gaidx;
    bool m_busyCursor = false;
    ModuleLoader* m_modules = nullptr;
};

} // namespace kaden

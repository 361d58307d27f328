#pragma once
#include "util/Export.h"
#include <QWidget>

class QLabel;

namespace kaden {

class App;
class ModuleLoader;
class NoticeView;
class ScreenView;
class StartupView;
class WaitingIndicator;

// The one window: the start-up view, the main menu and its screens as
// overlays above it, the notice boxes on top of everything, and
// the waiting indicator whenever a screen waits for the server.
class KADEN_EXPORT MainWindowView : public QWidget {
    Q_OBJECT
public:
    explicit MainWindowView(App* app, QWidget* parent = nullptr);
    App* app() const { return m_app; }
    // The notice boxes' views, made on first use.
    NoticeView* gaidView();
    NoticeView* gaidxView();
    QWidget* connectionPage() const;
    QWidget* loginPage() const;
    StartupView* startupView() const { return m_startup; }
    ScreenView* appView() const { return m_appView; }
    // Loads the confirmation module for the main menu (null without a menu).
    ModuleLoader* moduleLoader() const { return m_modules; }
    // 「通信中…」 while a screen waits for the server.
    QWidget* waitingIndicator() const;
    bool eventFilter(QObject* o, QEvent* e) override;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();

    App* m_app;
    ScreenView* m_appView;
    StartupView* m_startup = nullptr;
    WaitingIndicator* m_waiting = nullptr;
    QLabel* m_toggleText = nullptr;
    NoticeView* m_gaid = nullptr;
    NoticeView* m_gaidx = nullptr;
    bool m_busyCursor = false;
    ModuleLoader* m_modules = nullptr;
};

} // namespace kaden

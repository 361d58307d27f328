#pragma once
#include "app/ModuleHost.h"
#include "util/Export.h"

#include <QObject>
#include <QPluginLoader>
#include <QStringList>

namespace kaden {

class App;
class MainMenuScreen;
class MainWindowView;

// Loads the confirmation module when the main menu asks for it, from the
// application's own location, shows it over the menu and unloads it when
// the module leaves. The host side of ModuleHost. A module that cannot be
// loaded gives a notice and the menu back.
class KADEN_EXPORT ModuleLoader : public QObject, public ModuleHost {
    Q_OBJECT
public:
    ModuleLoader(App* app, MainMenuScreen* menu, MainWindowView* window);
    ~ModuleLoader() override;

    // Folders searched for the module file, in order: beside the
    // application, its plugins folder (build tree) and lib/kaden/plugins
    // of an installed tree.
    static QStringList defaultSearchDirs();
    void setSearchDirs(const QStringList& dirs) { m_dirs = dirs; }
    const QStringList& searchDirs() const { return m_dirs; }

    // Loads and starts the module file (a name without suffix); false with
    // the notice shown when it cannot be loaded.
    bool load(const QString& moduleFile);
    bool loaded() const { return m_module != nullptr; }
    QString loadedPath() const { return m_path; }
    QString lastError() const { return m_error; }
    ConfirmationModuleInterface* module() const { return m_module; }
    static QString loadFailedText();

    // Opens the module file from these folders as load() does, without
    // starting it: its root object and the file's path, or null with why not.
    static ConfirmationModuleInterface* open(QPluginLoader& loader, const QString& moduleFile,
                                             const QStringList& dirs, QString* path, QString* why);
    // Whether the module file opens from these folders (and closes it
    // again): empty, or why not; `path` where it was found.
    static QString check(const QString& moduleFile, const QStringList& dirs, QString* path);

    // ModuleHost
    QString mainurl() const override;
    QString setuyomu(const QString& key) const override;
    QString idwa() const override;
    void setMenuBusy(bool busy) override;
    void lodhingstop() override;
    void mcunload() override;
    App* screenApp() const override { return m_app; }
    Screen* screenParent() const override;
    QWidget* viewParent() const override;

    // Removes the module now (mcunload() does it on the next turn of the
    // event loop, out of the module's own code).
    void unloadNow();

Q_SIGNALS:
    void moduleShown();
    void moduleUnloaded();

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void fail(const QString& why);
    void place();

    App* m_app;
    MainMenuScreen* m_menu;
    MainWindowView* m_window;
    QStringList m_dirs;
    QPluginLoader m_loader;
    ConfirmationModuleInterface* m_module = nullptr;
    QString m_path;
    QString m_error;
    bool m_unloadQueued = false;
};

} // namespace kaden

/*
 * Brings a plugin library into the running process, starts its root object with this loader as
 * host, keeps its view over the main menu and takes it out again. A file request from the menu
 * goes through load() and open(), and a refusal on the way ends in fail(), which shows the notice
 * and frees the menu. m_module marks the module as running while m_loader holds its library, so
 * stop() has to come before unload(). A module asks to leave through mcunload(), which defers the
 * work to unloadNow().
 */
#include "ModuleLoader.h"

#include "MainWindowView.h"
#include "app/App.h"
#include "app/NoticeView.h"
#include "menu/MainMenuScreen.h"

#include "app/Platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QJsonObject>
#include <QWidget>

namespace kaden {

ModuleLoader::ModuleLoader(App* app, MainMenuScreen* menu, MainWindowView* window)
    : QObject(window), m_app(app), m_menu(menu), m_window(window), m_dirs(defaultSearchDirs()) {
    connect(menu, &MainMenuScreen::moduleRequested, this, [this](const QString& file) { load(file); });
    window->installEventFilter(this);
}

ModuleLoader::~ModuleLoader() {
    if (m_module) {
        m_module->stop();
        m_loader.unload();
    }
}

QStringList ModuleLoader::defaultSearchDirs() {
    return platform::moduleFolders();
}

QString ModuleLoader::loadFailedText() {
    return QStringLiteral("返金確認モジュールを読み込めませんでした。\r管理者に連絡下さい。");
}

ConfirmationModuleInterface* ModuleLoader::open(QPluginLoader& loader, const QString& moduleFile,
                                                const QStringList& dirs, QString* found, QString* why) {
    // Only a plain file name, looked up in the application's own folders.
    if (moduleFile.isEmpty() || moduleFile.contains(QLatin1Char('/')) || moduleFile.contains(QLatin1String(".."))) {
        *why = QStringLiteral("bad module name");
        return nullptr;
    }
    QString path;
    // The first folder that holds the file wins; if that file is then refused, later folders are
    // not tried.
    for (const QString& dir : dirs) {
        const QFileInfo f(dir + QLatin1Char('/') + platform::moduleFileName(moduleFile));
        if (f.isFile()) {
            path = f.absoluteFilePath();
            break;
        }
    }
    if (path.isEmpty()) {
        *why = QStringLiteral("module file not found");
        return nullptr;
    }
    loader.setFileName(path);
    // QPluginLoader keeps a plugin mapped for good unless told otherwise;
    // this module leaves the process when the user leaves it.
    loader.setLoadHints(loader.loadHints() & ~QLibrary::PreventUnloadHint);
    // The metadata is read without running any of the library's code.
    const QJsonObject meta = loader.metaData();
    // Checked before instance(), which loads the library and runs its initialisers. A file that is
    // no Qt plugin has no IID and stops here too.
    if (meta.value(QStringLiteral("IID")).toString() != QLatin1String(KADEN_MODULE_IID) ||
        meta.value(QStringLiteral("MetaData")).toObject().value(QStringLiteral("version")).toInt() !=
            kModuleInterfaceVersion) {
        *why = meta.isEmpty() ? loader.errorString() : QStringLiteral("module of another version");
        return nullptr;
    }
    auto* module = qobject_cast<ConfirmationModuleInterface*>(loader.instance());
    if (!module) {
        *why = loader.errorString();
        // instance() may have loaded the library even though its root object lacks the interface,
        // so it is released, after the error text is read.
        loader.unload();
        return nullptr;
    }
    *found = path;
    return module;
}

QString ModuleLoader::check(const QString& moduleFile, const QStringList& dirs, QString* path) {
    // A loader of its own leaves m_loader alone. Qt unmaps a library only once every loader using
    // it has let go, so checking the file of a running module leaves that module in place.
    QPluginLoader loader;
    QString why;
    if (!open(loader, moduleFile, dirs, path, &why))
        return why;
    loader.unload();
    return {};
}

bool ModuleLoader::load(const QString& moduleFile) {
    if (m_module)
        return true;
    QString path, why;
    ConfirmationModuleInterface* module = open(m_loader, moduleFile, m_dirs, &path, &why);
    if (!module) {
        fail(why);
        return false;
    }
    m_module = module;
    m_path = path;
    m_error.clear();
    // start() can call back into this host, so m_module is set first. A mcunload() from there is
    // only queued, which keeps `module` valid for the lines below.
    module->start(this);
    place();
    if (QWidget* v = module->view())
        v->show();
    place();
    Q_EMIT moduleShown();
    return true;
}

void ModuleLoader::fail(const QString& why) {
    m_error = why;
    m_app->gaid(loadFailedText(), 0xCC0000, m_app->noticeY());
    m_menu->lodhingstop();
    m_menu->dame = 0;
}

// Does nothing without a module or a view. A window of 360 by 480 gives a view of 340 by 460, 10
// free on each side.
void ModuleLoader::place() {
    QWidget* v = m_module ? m_module->view() : nullptr;
    if (!v)
        return;
    // Over the main menu, 10 to the right and 10 down.
    v->setGeometry(QRect(10, 10, qMax(0, m_window->width() - 20), qMax(0, m_window->height() - 20)));
    // The last widget raised is on top: module, then gaid, then gaidx. The two calls below also
    // build the notice views if they do not exist yet.
    v->raise();
    // The application's notices stay above everything.
    m_window->gaidView()->raise();
    m_window->gaidxView()->raise();
}

bool ModuleLoader::eventFilter(QObject* o, QEvent* e) {
    if (o == m_window && e->type() == QEvent::Resize)
        place();
    return false;
}

QString ModuleLoader::mainurl() const { return m_app->mainurl; }
QString ModuleLoader::setuyomu(const QString& key) const { return m_app->setuyomu(key); }
QString ModuleLoader::idwa() const { return m_app->idwa; }
void ModuleLoader::setMenuBusy(bool busy) { m_menu->dame = busy ? 1 : 0; }
void ModuleLoader::lodhingstop() { m_menu->lodhingstop(); }
Screen* ModuleLoader::screenParent() const { return m_menu; }
QWidget* ModuleLoader::viewParent() const { return m_window; }

void ModuleLoader::mcunload() {
    if (m_unloadQueued)
        return;
    // Folds repeated requests into one queued call.
    m_unloadQueued = true;
    QMetaObject::invokeMethod(this, &ModuleLoader::unloadNow, Qt::QueuedConnection);
}

void ModuleLoader::unloadNow() {
    m_unloadQueued = false;
    // A direct unloadNow() may have run before the queued one, which then finds nothing to do.
    if (!m_module)
        return;
    m_module->stop();
    m_module = nullptr;
    // A failed unload leaves its error text, but the module counts as gone either way.
    if (!m_loader.unload())
        m_error = m_loader.errorString();
    m_path.clear();
    Q_EMIT moduleUnloaded();
}

} // namespace kaden

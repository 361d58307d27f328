/*
 * Chooses the module file suffix and the input method settings at compile time; the home folder
 * and module folders are the same calls on every platform.
 */
#include "Platform.h"

#include "PluginDirs.h"

#include <QDir>
#include <QWidget>

namespace kaden::platform {

QString homeFolder() {
    // On Android Qt's home folder is the application's private files folder.
    return QDir::homePath();
}

QStringList moduleFolders() { return pluginDirectories(); }

QString moduleFileName(const QString& module) {
#ifdef Q_OS_WIN
    return module + QStringLiteral(".dll");
#else
    // Android takes this branch too, as only Windows is told apart.
    return module + QStringLiteral(".so");
#endif
}

void inputMethodOff(QWidget* control) {
#ifdef Q_OS_ANDROID
    control->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
#else
    control->setAttribute(Qt::WA_InputMethodEnabled, false);
    control->setInputMethodHints(Qt::ImhPreferLatin | Qt::ImhNoPredictiveText);
#endif
}

} // namespace kaden::platform

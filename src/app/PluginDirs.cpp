/*
 * Builds the module search list from the environment, the build settings and the executable's
 * folder, without checking that the folders exist.
 */
#include "PluginDirs.h"

#include <QCoreApplication>
#include <QDir>

namespace kaden {

QStringList pluginDirectories() {
    QStringList dirs;
    const QString fromEnv = qEnvironmentVariable("KADEN_PLUGIN_DIR");
    if (!fromEnv.isEmpty())
        dirs << fromEnv;
    const QString exe = QCoreApplication::applicationDirPath();
#ifdef KADEN_PLUGIN_DIR_FROM_BIN
    dirs << QDir::cleanPath(exe + QLatin1Char('/') + QStringLiteral(KADEN_PLUGIN_DIR_FROM_BIN));
#endif
    dirs << exe + QStringLiteral("/plugins") << exe;
    // Keeps the first of equal entries, so the order of search is unchanged.
    dirs.removeDuplicates();
    return dirs;
}

} // namespace kaden

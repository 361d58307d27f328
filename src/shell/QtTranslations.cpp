#include "QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kaden {

QStringList qtTranslationFolders() {
    QStringList dirs{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                     QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
    dirs.removeDuplicates();
    return dirs;
}

bool installQtTranslations(QCoreApplication* app) {
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    for (const QString& dir : qtTranslationFolders()) {
        auto* t = new QTranslator(app);
        if (t->load(japanese, QStringLiteral("qtbase"), QStringLiteral("_"), dir) &&
            app->installTranslator(t))
            return true;
        delete t;
    }
    return false;
}

} // namespace kaden

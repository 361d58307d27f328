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
    // qtbase_ja where Qt keeps its catalogues; qt_ja, the one a Windows
    // deployment makes of them, beside the program.
    for (const QString& dir : qtTranslationFolders())
        for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qt")}) {
            auto* t = new QTranslator(app);
            if (t->load(japanese, catalogue, QStringLiteral("_"), dir) && app->installTranslator(t))
                return true;
            delete t;
        }
    return false;
}

} // namespace kaden

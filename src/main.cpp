#include "app/App.h"
#include "app/Platform.h"
#include "menu/MainMenuScreen.h"
#include "shell/MainWindowView.h"
#include "shell/ModuleLoader.h"
#include "shell/QtTranslations.h"
#include "shell/ScreenCatalog.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QTextStream>

namespace {

// The program's options, set up before any application object exists, so
// that --help, --version and --check-module can answer without a window
// system.
struct CommandLine {
    QCommandLineParser parser;
    QCommandLineOption server{QStringLiteral("server"),
                              QStringLiteral("Default server address offered on the connection screen."),
                              QStringLiteral("url")};
    QCommandLineOption set{QStringLiteral("set"), QStringLiteral("Client setting KEY=VALUE (repeatable)."),
                           QStringLiteral("key=value")};
    QCommandLineOption checkModule{QStringLiteral("check-module"),
                                   QStringLiteral("Load the refund confirmation module as the client would, "
                                                  "print where it was found, and exit.")};

    CommandLine() {
        parser.setApplicationDescription(QStringLiteral("Member client of the appliance warranty scheme"));
        parser.addHelpOption();
        parser.addVersionOption();
        parser.addOption(server);
        parser.addOption(set);
        parser.addOption(checkModule);
    }
    bool answersAlone() const {
        return parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all")) ||
               parser.isSet(QStringLiteral("version")) || parser.isSet(checkModule);
    }
};

QStringList arguments(int argc, char** argv) {
    QStringList out;
    for (int i = 0; i < argc; ++i)
        out << QString::fromLocal8Bit(argv[i]);
    return out;
}

// The module from the folders the client looks in, as the main menu
// would load it: a store's administrator (and the install test) sees where
// it comes from, or why it does not load.
int checkModule() {
    const QString name = QLatin1String(kaden::MainMenuScreen::kConfirmationModule);
    const QStringList dirs = kaden::ModuleLoader::defaultSearchDirs();
    QString path;
    const QString why = kaden::ModuleLoader::check(name, dirs, &path);
    QTextStream out(why.isEmpty() ? stdout : stderr);
    if (why.isEmpty()) {
        out << "module " << name << ": " << path << Qt::endl;
        return 0;
    }
    out << "module " << name << " not loaded: " << why << " (looked in " << dirs.join(QStringLiteral(", ")) << ")"
        << Qt::endl;
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication::setApplicationName(QStringLiteral("kaden"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KADEN_VERSION));

    CommandLine cli;
    {
        // Help, version and the module check are text on the terminal: no
        // display is opened for them (a machine without one still answers).
        // The window system's own options (-platform ...) are not known here
        // and are passed over; the full parse follows once they are taken out.
        CommandLine early;
        early.parser.parse(arguments(argc, argv));
        if (early.answersAlone()) {
            QCoreApplication core(argc, argv);
            if (early.parser.isSet(early.checkModule))
                return checkModule();
            if (early.parser.isSet(QStringLiteral("version")))
                early.parser.showVersion();
            early.parser.showHelp(0);
        }
    }

    QApplication qapp(argc, argv);
    cli.parser.process(qapp);
    kaden::installQtTranslations(&qapp);

    kaden::AppEnvironment env;
    env.homeDir = kaden::platform::homeFolder();
    env.catalog = &kaden::shell::catalog();
    env.settings.load(env.homeDir + QStringLiteral("/kaden/client.ini"));
    if (cli.parser.isSet(cli.server))
        env.settings.set(QStringLiteral("defaultServer"), cli.parser.value(cli.server));
    for (const QString& kv : cli.parser.values(cli.set)) {
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        if (eq > 0)
            env.settings.set(kv.left(eq), kv.mid(eq + 1));
    }

    kaden::App app(std::move(env));
    kaden::MainWindowView window(&app);
    QObject::connect(&app, &kaden::App::exitRequested, &qapp, &QApplication::quit, Qt::QueuedConnection);
    // Opens where it was left on this screen, or fitted to the screen.
    const QString placement = kaden::platform::homeFolder() + QStringLiteral("/kaden/window.ini");
    kaden::placeWindow(&window, placement);
    QObject::connect(&qapp, &QApplication::aboutToQuit, &window, [&window, &app, placement] {
        kaden::rememberWindow(&window, placement);
        app.closeSession(2000);
    });
    window.show();
    app.begin();
    return qapp.exec();
}

/*
 * Brings the program up in a fixed order: command line, environment and settings, App, main
 * window, event loop. The settings must be complete before App is built, since App takes over the
 * whole environment. The window works on App and is declared after it, so it is destroyed first.
 */
#include "app/App.h"
#include "app/Platform.h"
#include "shell/MainWindowView.h"
#include "shell/ScreenCatalog.h"
#include "shell/WindowPlacement.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>

int main(int argc, char** argv) {
    QApplication qapp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kaden"));
    QApplication::setApplicationVersion(QStringLiteral("12.3"));

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Member client of the appliance warranty scheme"));
    cli.addHelpOption();
    cli.addVersionOption();
    QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Default server address offered on the connection screen."),
                              QStringLiteral("url"));
    QCommandLineOption set(QStringLiteral("set"), QStringLiteral("Client setting KEY=VALUE (repeatable)."),
                           QStringLiteral("key=value"));
    cli.addOption(server);
    cli.addOption(set);
    cli.process(qapp);

    kaden::AppEnvironment env;
    env.homeDir = kaden::platform::homeFolder();
    env.catalog = &kaden::shell::catalog();
    env.settings.load(env.homeDir + QStringLiteral("/kaden/client.ini"));
    // Set after the file is loaded so that the command line overrides the stored value.
    if (cli.isSet(server))
        env.settings.set(QStringLiteral("defaultServer"), cli.value(server));
    for (const QString& kv : cli.values(set)) {
        const qsizetype eq = kv.indexOf(QLatin1Char('='));
        // Only the first equals sign splits: a=b=c sets a to b=c. An entry without one (-1) or
        // with no key before it (0) is skipped.
        if (eq > 0)
            env.settings.set(kv.left(eq), kv.mid(eq + 1));
    }

    kaden::App app(std::move(env));
    kaden::MainWindowView window(&app);
    // Queued, so an exit asked for inside begin() is still carried out: quit() has no effect
    // before exec() runs.
    QObject::connect(&app, &kaden::App::exitRequested, &qapp, &QApplication::quit, Qt::QueuedConnection);
    // Opens where it was left on this screen, or fitted to the screen.
    const QString placement = kaden::platform::homeFolder() + QStringLiteral("/kaden/window.ini");
    kaden::placeWindow(&window, placement);
    QObject::connect(&qapp, &QApplication::aboutToQuit, &window,
                     [&window, placement] { kaden::rememberWindow(&window, placement); });
    window.show();
    app.begin();
    return qapp.exec();
}

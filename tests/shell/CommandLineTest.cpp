// The client program's own options, run as a user runs it from a terminal:
// help, version and the module check answer on a machine without any
// display, and what is not an option is still refused once the window
// system is up.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class CommandLineTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void answers_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("display"); // an offscreen window system there
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("printed"); // a pattern of what it prints
        const QString version = QStringLiteral("^kaden %1\\n$").arg(QLatin1String(KADEN_VERSION));
        const QString usage = QStringLiteral("Usage: .*--server <url>.*--set <key=value>");
        QTest::newRow("--version, no display") << QStringList{"--version"} << false << 0 << version;
        QTest::newRow("-v, no display") << QStringList{"-v"} << false << 0 << version;
        QTest::newRow("--help, no display") << QStringList{"--help"} << false << 0 << usage;
        QTest::newRow("-h, no display") << QStringList{"-h"} << false << 0 << usage;
        QTest::newRow("--help-all, no display") << QStringList{"--help-all"} << false << 0 << usage;
        QTest::newRow("help after other options")
            << QStringList{"--server", "http://h/", "--help"} << false << 0 << usage;
        // The refund confirmation module as the main menu would load it,
        // here from the build tree's module folder.
        QTest::newRow("--check-module, no display")
            << QStringList{"--check-module"} << false << 0
            << QStringLiteral("^module subharaikakuninmc: /.*/plugins/subharaikakuninmc\\.so\\n$");
        // The window system's own options do not stand in the way.
        QTest::newRow("a window system option first")
            << QStringList{"-platform", "offscreen", "--version"} << false << 0 << version;
        QTest::newRow("an unknown option is refused") << QStringList{"--no-such-option"} << true << 1
                                                      << QStringLiteral("Unknown option 'no-such-option'");
        QTest::newRow("unknown, after a window system option")
            << QStringList{"-platform", "offscreen", "--no-such-option"} << false << 1
            << QStringLiteral("Unknown option 'no-such-option'");
    }
    void answers() {
        QFETCH(QStringList, args);
        QFETCH(bool, display);
        QFETCH(int, exitCode);
        QFETCH(QString, printed);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
            env.remove(QLatin1String(name));
        if (display) env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KADEN_PROGRAM), args);
        QVERIFY2(p.waitForFinished(60000), "the program did not end");
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit, qPrintable(QStringLiteral("crashed: ") + err));
        QVERIFY2(p.exitCode() == exitCode,
                 qPrintable(QStringLiteral("exit %1: %2%3").arg(p.exitCode()).arg(out, err)));
        const QRegularExpression pattern(printed, QRegularExpression::DotMatchesEverythingOption);
        QVERIFY2(pattern.match(out + err).hasMatch(), qPrintable(out + err));
    }
};

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"

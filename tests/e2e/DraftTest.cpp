// Unsent entries survive the client: a registration typed into a client
// that is then killed comes back, field by field, in the next client; a
// cancel, a stored record or a declined restore removes the draft; another
// member never sees it. Against the stand-in head office, with real widgets.
#include "../contracts/ContractsFixture.h"
#include "app/StartupScreen.h"

#include "app/FormDraft.h"
#include "app/QuestionPanel.h"
#include "app/QuestionView.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>

#include <cstdio>

using namespace kaden;
using namespace kaden::test;

namespace {

const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

template <typename W = QWidget>
W* control(Client& c, const char* screen, const char* name) {
    auto* v = c.window()->findChild<ScreenView*>(QLatin1String(screen));
    return v ? v->findChild<W*>(QLatin1String(name)) : nullptr;
}

RegistrationScreen* registrationOf(Client& c) {
    return findScreen<RegistrationScreen>(c.app(), QStringLiteral("tourokumc"));
}

bool openRegistration(Client& c) {
    RegistrationScreen* r = registrationOf(c);
    r->start();
    return c.stepUntil([r] { return r->state() == RegistrationScreen::State::stopmae; });
}

// Clicks into a field and types, Japanese too, as a clerk would.
void typeInto(Client& c, const char* name, const QString& text) {
    auto* e = control<QLineEdit>(c, "tourokumc", name);
    QTest::mouseClick(e, Qt::LeftButton);
    typeText(e, text);
}

void chooseIn(Client& c, const char* name, int index) {
    chooseWithKeys(control<QComboBox>(c, "tourokumc", name), index);
}

// What the form holds of the fields a draft keeps: texts, and list indices as "#n".
QJsonObject snapshot(RegistrationScreen* r) {
    QJsonObject o;
    for (const FieldSpec& s : RegistrationScreen::formTable()) {
        if (!FormDraft::keptFields(RegistrationScreen::formTable()).contains(s.name)) continue;
        o.insert(s.name, s.kind == FieldKind::list ? QStringLiteral("#%1").arg(r->fields.index(s.name))
                                                   : r->fields.value(s.name));
    }
    return o;
}

// The client that is killed: logs in, types a whole contract into the
// registration form, tells the test once the draft is on disk and goes on
// running until it is killed.
int runKilledClient() {
    Client c(qEnvironmentVariable("KADEN_DRAFT_HOME"), qEnvironmentVariable("KADEN_DRAFT_CHILD"));
    QApplication::setActiveWindow(c.window());
    if (!c.login(QStringLiteral("sora"), QStringLiteral("sora")) || !Session::toIdleMenu(c) || !openRegistration(c))
        return 2;
    RegistrationScreen* r = registrationOf(c);
    QTest::keyClicks(control<QLineEdit>(c, "tourokumc", "yobia"), "K-2001");
    typeInto(c, "tname", QStringLiteral("鈴木一郎"));
    typeInto(c, "fkana", QStringLiteral("スズキイチロウ"));
    typeInto(c, "yubin", QStringLiteral("100-0001"));
    if (!c.stepUntil([r] { return r->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }))
        return 3;
    auto* sumai = control<QLineEdit>(c, "tourokumc", "sumai");
    QTest::mouseClick(sumai, Qt::LeftButton);
    QTest::keyClick(sumai, Qt::Key_End);
    QTest::keyClicks(sumai, "1-2-3");
    typeInto(c, "denwa", QStringLiteral("03-1111-2222"));
    typeInto(c, "yobib", QStringLiteral("2F"));
    typeInto(c, "bikou", QStringLiteral("午前中に設置"));
    chooseIn(c, "zyumokucombo", 1);
    chooseIn(c, "zyumokucombob", 2);
    typeInto(c, "keisi", QStringLiteral("KX-9"));
    typeInto(c, "seiba", QStringLiteral("SN123"));
    typeInto(c, "kinga", QStringLiteral("98000"));
    chooseIn(c, "nencombob", 1);
    chooseIn(c, "tukicomboa", 6);
    chooseIn(c, "niticomboa", 12); // the price field loses the focus: 98,000
    QTest::mouseClick(control<QPushButton>(c, "tourokumc", "playbutton"), Qt::LeftButton);
    FormDraft* d = r->draft();
    if (!c.stepUntil([d] { return d->writes() > 0 && !d->pending(); })) return 4;
    std::printf("%s\nready\n", QJsonDocument(snapshot(r)).toJson(QJsonDocument::Compact).constData());
    std::fflush(stdout);
    for (;;)
        c.step();
}

} // namespace

class DraftTest : public QObject {
    Q_OBJECT
private slots:
    // The client is killed (SIGKILL) in the middle of an entry; the next
    // client asks, restores every field as it was, and registers it.
    void killedClientsEntryComesBack() {
        ContractSession s(kJune);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KADEN_DRAFT_CHILD"), s.server.address());
        env.insert(QStringLiteral("KADEN_DRAFT_HOME"), s.home.path());
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForStarted());
        // The head office lives in this process: its events run while the child types.
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (!out.contains("ready\n") && child.state() == QProcess::Running && t.elapsed() < 120000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            out += child.readAllStandardOutput();
        }
        QVERIFY2(out.contains("ready\n"), qPrintable(QStringLiteral("child said: ") + QString::fromUtf8(out) +
                                                      QStringLiteral(" exit ") + QString::number(child.exitCode())));
        child.kill(); // SIGKILL: nothing of the client's own runs after this
        QVERIFY(child.waitForFinished());
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        const QJsonObject typed = QJsonDocument::fromJson(out.left(out.indexOf('\n'))).object();
        QCOMPARE(typed.value("tname").toString(), QStringLiteral("鈴木一郎"));
        QCOMPARE(typed.value("sumai").toString(), QStringLiteral("東京都千代田区千代田1-2-3"));
        QCOMPARE(typed.value("kinga").toString(), QStringLiteral("98,000"));
        QCOMPARE(typed.value("honen").toString(), QStringLiteral("5"));

        // The draft is the user's alone, in a folder of the user's alone.
        const QString folder = s.home.file(QStringLiteral("kaden/drafts"));
        const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files);
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                  QFileDevice::ReadUser | QFileDevice::WriteUser);
        QCOMPARE(QFileInfo(folder).permissions(),
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                     QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);

        // A fresh client, the same member, the same form.
        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* r = s.registration();
        QuestionPanel* q = r->draft()->question();
        QVERIFY(q->asking());
        QCOMPARE(q->fields.value("situmon"), FormDraft::questionText());
        auto* qv = s.client->window()->findChild<QuestionView*>(QStringLiteral("fukugenmc"));
        QVERIFY(qv && qv->isVisible());
        QCOMPARE(r->dame, 1); // the form waits for the answer
        grabPng(s.client->window(), QStringLiteral("draft-question-1280x800"));
        s.client->window()->resize(800, 1280);
        grabPng(s.client->window(), QStringLiteral("draft-question-800x1280"));
        s.client->window()->resize(1280, 800);
        QTest::mouseClick(qv->findChild<QPushButton*>(QStringLiteral("yesbutton")), Qt::LeftButton);
        QVERIFY(!q->asking());
        QCOMPARE(r->dame, 0);

        // Every kept field, in the model and on screen, as it was typed.
        // Two passes of the postal watcher, any look-up answered: the address stays as restored.
        int steps = 0;
        QVERIFY(s.client->stepUntil([&] {
            return ++steps > 2 * PostalCodeWatcher::kPassTicks + 5 &&
                   r->ubinmc()->state() != PostalCodeWatcher::State::loop2;
        }));
        const QJsonObject restored = snapshot(r);
        for (auto it = typed.begin(); it != typed.end(); ++it) {
            QCOMPARE(restored.value(it.key()).toString(), it.value().toString());
            if (auto* e = s.widget<QLineEdit>(qPrintable(it.key())))
                QCOMPARE(e->text(), it.value().toString());
        }
        // The period switch and the product's limit follow the restored fields.
        QCOMPARE(r->fee().period(), FeeComputation::Period::five);
        QCOMPARE(r->fee().seigencheck(), r->fee().products().value(0).limit);

        // Registered: the draft is gone.
        QTest::mouseClick(s.widget<QPushButton>("jikkoubutton"), Qt::LeftButton);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.lastContract("sora").value("yobia"), QStringLiteral("K-2001"));
        QCOMPARE(s.lastContract("sora").value("sumai"), QStringLiteral("東京都千代田区千代田1-2-3"));
        QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    }

    // Cancel removes the draft; another member is never offered it; a
    // declined restore removes it and leaves the form empty.
    void cancelOtherMemberAndDecline() {
        ContractSession s(kJune);
        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* r = s.registration();
        // Opening fills the form: no draft until the clerk changes something.
        s.client->step(FormDraft::kQuietTicks * 3);
        QCOMPARE(r->draft()->writes(), 0);
        typeInto(*s.client, "tname", QStringLiteral("取消太郎"));
        QVERIFY(s.client->stepUntil([r] { return r->draft()->writes() == 1; }));
        const QString path = r->draft()->path();
        QVERIFY(QFileInfo::exists(path));
        QTest::mouseClick(s.widget<QPushButton>("cancelbutton"), Qt::LeftButton);
        QVERIFY(r->idle());
        QVERIFY(!QFileInfo::exists(path));

        // Typed again and the client ended without a cancel: the draft stays.
        QVERIFY(s.openRegistration());
        QVERIFY(!r->draft()->question()->asking());
        typeInto(*s.client, "tname", QStringLiteral("残留花子"));
        QVERIFY(s.client->stepUntil([r] { return r->draft()->writes() == 2; }));
        s.client.reset();
        QVERIFY(QFileInfo::exists(path));

        // Another member on the same machine: no question.
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        QVERIFY(!s.registration()->draft()->question()->asking());
        QCOMPARE(s.registration()->fields.value("tname"), QString());
        s.client.reset();

        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        r = s.registration();
        QVERIFY(r->draft()->question()->asking());
        auto* qv = s.client->window()->findChild<QuestionView*>(QStringLiteral("fukugenmc"));
        QTest::mouseClick(qv->findChild<QPushButton*>(QStringLiteral("nobutton")), Qt::LeftButton);
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(r->fields.value("tname"), QString());
        QCOMPARE(r->dame, 0);
    }

    // A password is never among what a draft keeps.
    void noPasswordInADraft() {
        const QStringList kept = FormDraft::keptFields(StartupScreen::loginTable());
        QVERIFY(kept.contains("tomarubx"));
        QVERIFY(!kept.contains("passbx"));
        // Read-only rows are filled afresh, not restored.
        QVERIFY(!FormDraft::keptFields(RegistrationScreen::formTable()).contains("kanri"));
        QVERIFY(FormDraft::keptFields(RegistrationScreen::formTable()).contains("zyumokucombo"));
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsSet("KADEN_DRAFT_CHILD")) return runKilledClient();
    DraftTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "DraftTest.moc"

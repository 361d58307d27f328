#include "ContractsFixture.h"
#include "HoldingTransport.h"

#include "Contracts.h"
#include "Store.h"
#include "app/QuestionPanel.h"
#include "app/QuestionView.h"
#include "util/Numbers.h"

#include <QPushButton>

using namespace kaden;
using namespace kaden::test;

namespace {

const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// What the clerk had on the form at the press, and what the stored contract
// and the done panel must show.
const QStringList kKept = {"yobia", "tname", "fkana", "yubin", "sumai", "denwa", "hinme", "maker", "keisi",
                           "seiba", "kinga", "honen", "hokin", "snenw", "stuki", "sniti", "hnitn", "hnitt",
                           "hniti", "hoyuu", "hoyut", "hoyun", "yobic", "yobid", "yobie"};
const QStringList kLists = {"zyumokucombo", "zyumokucombob", "niticomboa"};
// The controls a clerk reaches for while waiting: texts, lists, the period
// switch and the fee computation.
const QStringList kTexts = {"tname", "kinga", "yobia", "seiba", "sumai", "honen", "hokin"};
const QStringList kButtons = {"playbutton", "keisanbutton", "jikkoubutton"};

// The form's values, with the price as the number it is (leaving the field
// puts its separators in).
QHash<QString, QString> formValues(const Fields& f) {
    QHash<QString, QString> v;
    for (const QString& name : kKept)
        v.insert(name, name == QLatin1String("kinga") ? withoutThousands(f.value(name)) : f.value(name));
    for (const QString& name : kLists)
        v.insert(name, QString::number(f.index(name)));
    return v;
}

QStringList differences(const QHash<QString, QString>& want, const QHash<QString, QString>& got) {
    QStringList out;
    for (auto it = want.cbegin(); it != want.cend(); ++it)
        if (got.value(it.key()) != it.value())
            out << QStringLiteral("%1: %2 -> %3").arg(it.key(), it.value(), got.value(it.key()));
    return out;
}

} // namespace

class RegistrationSendingTest : public QObject {
    Q_OBJECT

    // The controls of kTexts, kLists and kButtons that would take the
    // clerk's keys or pointer now.
    static QStringList takingEdits(ContractSession& s) {
        QStringList taking;
        for (const QString& name : kTexts) {
            auto* e = s.widget<QLineEdit>(name.toLatin1());
            if (e && e->isEnabled() && !e->isReadOnly()) taking << name;
        }
        for (const QString& name : kLists + kButtons)
            if (QWidget* w = s.widget(name.toLatin1()); w && w->isEnabled()) taking << name;
        return taking;
    }

    // The focus is in the registration (its form, or the question over it),
    // never in the menu under it.
    static bool focusInRegistration(ContractSession& s) {
        QWidget* f = QApplication::focusWidget();
        if (!f || (f != s.registrationView() && !s.registrationView()->isAncestorOf(f))) {
            qWarning("focus on %s", f ? qPrintable(f->objectName()) : "nothing");
            return false;
        }
        return true;
    }

    // What a clerk tries while the form is out: types into texts, steps and
    // clicks lists, presses the period switch and the computation, and an
    // assistive tool sets a text.
    static void tryEdits(ContractSession& s) {
        for (const char* name : {"tname", "sumai"}) {
            auto* e = s.widget<QLineEdit>(name);
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::keyClick(e, Qt::Key_End);
            typeText(e, QStringLiteral("様"));
            QTest::keyClick(e, Qt::Key_Backspace);
            QTest::keyClick(e, Qt::Key_Backspace);
        }
        for (const char* name : {"kinga", "honen", "yobia", "seiba", "hokin"}) {
            auto* e = s.widget<QLineEdit>(name);
            QTest::mouseClick(e, Qt::LeftButton);
            QTest::keyClick(e, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(e, "8");
            QTest::keyClick(e, Qt::Key_Return);
        }
        for (const QString& name : kLists) {
            auto* c = s.widget<QComboBox>(name.toLatin1());
            c->setFocus(Qt::TabFocusReason);
            QTest::keyClick(c, Qt::Key_Down);
            QTest::keyClick(c, Qt::Key_Down);
            QTest::mouseClick(c, Qt::LeftButton);
            QTest::keyClick(c, Qt::Key_Escape);
        }
        for (const QString& name : kButtons)
            QTest::mouseClick(s.widget(name.toLatin1()), Qt::LeftButton);
        s.registration()->fields.userEdit(QStringLiteral("denwa"), QStringLiteral("0"));
        s.registration()->fields.userChoose(QStringLiteral("tukicomboa"), 1);
        s.client->step(2);
    }

private slots:
    // From the accepted press until the form or the done panel is back, the
    // form takes no edits, shows so and keeps the focus; what the head office
    // stores, what the done panel and the form show are what the clerk
    // pressed with. Given back, the form takes edits again, with every entry.
    void formTakesNoEditsWhileOut_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("held");    // the command whose answer waits; "" for none
        QTest::addColumn<int>("waiting");     // RegistrationScreen::State meanwhile
        QTest::addColumn<QString>("pressed"); // the control the focus is on at the press
        QTest::addColumn<bool>("stored");
        using S = RegistrationScreen::State;
        QTest::newRow("duplicate check out") << "lumo"
                                             << "tyoufukuyomu" << int(S::tyoufukuloop) << "kinga" << true;
        QTest::newRow("contract out") << "lumo"
                                      << "keiyakutouroku" << int(S::loop2) << "jikkoubutton" << true;
        QTest::newRow("reward out") << "sora"
                                    << "hatukeiyaku" << int(S::loop3) << "tname" << true;
        QTest::newRow("duplicate question shown") << "lumo"
                                                  << "" << int(S::tyoufuku) << "jikkoubutton" << true;
        QTest::newRow("contract refused") << "lumo"
                                          << "keiyakutouroku" << int(S::loop2) << "seiba" << false;
    }
    void formTakesNoEditsWhileOut() {
        QFETCH(QString, member);
        QFETCH(QString, held);
        QFETCH(int, waiting);
        QFETCH(QString, pressed);
        QFETCH(bool, stored);
        const QString moment = QString::fromUtf8(QTest::currentDataTag());
        const bool question = moment == QLatin1String("duplicate question shown");
        HoldingTransport net; // outlives the session's client
        ContractSession s(kJune);
        s.transport = &net;
        QVERIFY(s.login(member));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        RegistrationView* view = s.registrationView();
        s.client->window()->activateWindow();
        // The whole contract by hand, as the clerk would enter it.
        const QList<QPair<const char*, QString>> typed = {
            {"yobia", "W-1001"}, {"tname", "佐藤花子"}, {"fkana", "サトウハナコ"}, {"denwa", "03-5555-0000"},
            {"keisi", "AX-1"},   {"seiba", "SN-77"},    {"kinga", "100000"}};
        for (const auto& [name, value] : typed)
            QVERIFY(s.typeOver("tourokumc", name, value));
        QVERIFY(s.typeOver("tourokumc", "yubin", "150-0002"));
        QVERIFY(s.client->stepUntil([&] { return !reg->fields.value("sumai").isEmpty(); }));
        QVERIFY(s.typeOver("tourokumc", "sumai", QStringLiteral("東京都渋谷区渋谷2-2")));
        QVERIFY(s.choose("tourokumc", "zyumokucombo", 1));
        QVERIFY(s.choose("tourokumc", "zyumokucombob", 1));
        QVERIFY(s.choose("tourokumc", "tukicomboa", QStringLiteral("6")));
        QVERIFY(s.choose("tourokumc", "niticomboa", 10));
        QVERIFY(Session::click(s.widget("playbutton")));
        QVERIFY(Session::click(s.widget("keisanbutton")));
        s.client->step(2);
        for (const QString& name : kKept)
            QCOMPARE(s.widget<QLineEdit>(name.toLatin1())->text(), reg->fields.value(name));
        if (moment == QLatin1String("contract refused"))
            reg->fields.set("tname", " "); // the head office wants a name
        if (question) {
            // The same appliance stored before under another certificate.
            QSqlQuery q(s.server.office().database());
            q.exec(QStringLiteral("SELECT id FROM members WHERE userid = 'lumo'"));
            QVERIFY(q.next());
            contracts::insert(s.server.office().store(), QStringLiteral("velmaron"), q.value(0).toLongLong(),
                              {{"sibid", "lumo"},
                               {"tname", "先客"},
                               {"snenw", "2026"},
                               {"stuki", "5"},
                               {"sniti", "1"},
                               {"yobia", "P-9"},
                               {"maker", reg->fields.value("maker")},
                               {"hinme", reg->fields.value("hinme")},
                               {"keisi", "AX-1"},
                               {"seiba", "SN-77"},
                               {"kinga", "100000"},
                               {"honen", "5"}},
                              QDate(2026, 5, 1));
        }
        const int before = s.contractCount(member);
        const QStringList all = takingEdits(s);
        QCOMPARE(all, kTexts + kLists + kButtons);
        if (!held.isEmpty()) net.hold(held);

        // The press.
        QWidget* at = s.widget(pressed.toLatin1());
        at->setFocus(Qt::TabFocusReason);
        if (qobject_cast<QPushButton*>(at))
            QTest::mouseClick(at, Qt::LeftButton);
        else
            QTest::keyClick(at, Qt::Key_F9);
        const QHash<QString, QString> atPress = formValues(reg->fields);
        QVERIFY(s.client->stepUntil(
            [&] { return int(reg->state()) == waiting && (held.isEmpty() || net.arrived(held) == 1); }));
        QVERIFY(reg->dame != 0);
        QVERIFY(focusInRegistration(s));
        if (question) {
            auto* q = s.client->window()->findChild<QuestionView*>("tyoufukumc");
            QVERIFY(q->isVisible());
            QCOMPARE(QApplication::focusWidget(), q->findChild<QPushButton*>("yesbutton"));
        } else {
            // A text keeps the focus; a button that is out of use leaves it
            // to the form, not to the next control down the chain.
            QCOMPARE(QApplication::focusWidget(), qobject_cast<QLineEdit*>(at) ? at : view);
        }

        // Nothing takes the clerk's hands, and it shows.
        QCOMPARE(takingEdits(s), QStringList());
        for (const QString& name : kTexts + kLists + kButtons)
            QVERIFY2(s.widget(name.toLatin1())->property("frozen").toBool(), qPrintable(name));
        QVERIFY(s.widget("cancelbutton")->property("frozen").toBool());
        // The fields that are only read (the fees, the member) look held too.
        for (auto* e : view->findChildren<QLineEdit*>())
            if (e->isVisible()) QVERIFY2(e->property("frozen").toBool(), qPrintable(e->objectName()));
        if (moment == QLatin1String("contract out")) {
            s.closeNotices();
            grabPng(s.client->window(), "registration-sending-1280x800");
            s.client->window()->resize(800, 1280);
            grabPng(s.client->window(), "registration-sending-800x1280");
            s.client->window()->resize(1280, 800);
        }
        tryEdits(s);
        QCOMPARE(differences(atPress, formValues(reg->fields)), QStringList());
        for (const QString& name : kTexts)
            QCOMPARE(s.widget<QLineEdit>(name.toLatin1())->text(), reg->fields.value(name));
        for (const QString& name : kLists)
            QCOMPARE(s.widget<QComboBox>(name.toLatin1())->currentIndex(), reg->fields.index(name));
        QVERIFY(focusInRegistration(s));
        QCOMPARE(int(reg->state()), waiting);

        // The answer comes; a question goes back to the form first.
        if (question) {
            auto* q = s.client->window()->findChild<QuestionView*>("tyoufukumc");
            QVERIFY(Session::click(q->findChild<QPushButton*>("nobutton")));
        } else {
            net.release(held);
        }
        if (!stored || question) {
            QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::stopmae));
            QCOMPARE(reg->dame, 0);
            QCOMPARE(takingEdits(s), all);
            QVERIFY(!s.widget("jikkoubutton")->property("frozen").toBool());
            for (auto* e : view->findChildren<QLineEdit*>())
                QVERIFY2(!e->property("frozen").toBool(), qPrintable(e->objectName()));
            QCOMPARE(QApplication::focusWidget(), at); // where the clerk was at the press
            QCOMPARE(differences(atPress, formValues(reg->fields)), QStringList());
            QCOMPARE(s.contractCount(member), before);
        }
        if (question) {
            // Registered anyway this time.
            QVERIFY(Session::click(s.widget("jikkoubutton")));
            QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::tyoufuku));
            QCOMPARE(takingEdits(s), QStringList());
            auto* q = s.client->window()->findChild<QuestionView*>("tyoufukumc");
            QVERIFY(Session::click(q->findChild<QPushButton*>("yesbutton")));
        }
        if (!stored) return;

        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.contractCount(member), before + 1);
        // The done panel and the form under it show what was pressed, and
        // the head office stored just that.
        QVERIFY(view->donePanel()->isVisible());
        QCOMPARE(differences(atPress, formValues(reg->fields)), QStringList());
        for (const QString& name : kTexts)
            QCOMPARE(withoutThousands(s.widget<QLineEdit>(name.toLatin1())->text()), atPress.value(name));
        const QHash<QString, QString> row = s.lastContract(member);
        QCOMPARE(s.widget<QLineEdit>("idnow")->text(), row.value("idnow"));
        QCOMPARE(s.widget<QLineEdit>("daresore")->text(), reg->fields.value("kanri"));
        QHash<QString, QString> storedValues;
        for (const QString& name : kKept)
            storedValues.insert(name, row.value(name));
        QHash<QString, QString> pressedValues = atPress;
        for (const QString& name : kLists)
            pressedValues.remove(name);
        QCOMPARE(differences(pressedValues, storedValues), QStringList());
        // The customer's copy goes by the same values.
        QString copy;
        for (const auto& [label, value] : reg->customerCopy().rows)
            copy += value + QLatin1Char('\n');
        for (const char* name : {"yobia", "tname", "hinme", "maker", "keisi", "seiba"})
            QVERIFY2(copy.contains(atPress.value(name)), qPrintable(QString::fromLatin1(name) + ": " + copy));

        // The same customer again: the form takes edits again, the customer kept.
        s.closeNotices();
        QVERIFY(Session::click(s.widget("tudukebutton2")));
        QCOMPARE(reg->state(), RegistrationScreen::State::stopmae);
        QCOMPARE(takingEdits(s), all);
        QCOMPARE(reg->fields.value("tname"), atPress.value("tname"));
        QVERIFY(s.typeOver("tourokumc", "keisi", "BX-2"));
        QCOMPARE(reg->fields.value("keisi"), QStringLiteral("BX-2"));
        QVERIFY(focusInRegistration(s));
    }

    // The form is not held while it waits for nothing: the lists read at
    // the opening and the postal-code lookup leave it as it is.
    void formTakesEditsWhileLookingUp() {
        HoldingTransport net;
        ContractSession s(kJune);
        s.transport = &net;
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        net.hold("address");
        QVERIFY(s.typeOver("tourokumc", "yubin", "100-0001"));
        QVERIFY(s.client->stepUntil([&] { return net.arrived("address") == 1; }));
        QVERIFY(!reg->fields.sending());
        QVERIFY(s.typeOver("tourokumc", "tname", QStringLiteral("佐藤")));
        QCOMPARE(reg->fields.value("tname"), QStringLiteral("佐藤"));
        QVERIFY(!s.widget("tname")->property("frozen").toBool());
        net.release("address");
    }
};

QTEST_MAIN(RegistrationSendingTest)
#include "RegistrationSendingTest.moc"

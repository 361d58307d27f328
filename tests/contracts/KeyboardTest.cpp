// The forms for the keyboard: Enter moves on (but looks the postal code up,
// computes the fee or searches where it stands), Tab never stops on a
// read-only field, F9 presses the primary button and Esc the cancel button,
// and the buttons say so. The registration walks through its whole form; the
// other screens go through one table.
#include "../refunds/RefundFixture.h"
#include "ContractsFixture.h"

#include "contracts/CalculatorScreen.h"
#include "menu/MemberDataScreen.h"
#include "refunds/RefundHistoryView.h"

#include <QMetaEnum>
#include <QPushButton>
#include <QSignalSpy>

using namespace kaden;
using namespace kaden::test;

namespace {
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};
QString focused() {
    return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
}

// A store with one contract and one refund, and the ways to each screen.
class Forms : public RefundFixture {
public:
    Forms() {
        server.office().addRefund(QStringLiteral("velmaron"), contractId,
                                  {{"hayobi3", "20000"},
                                   {"hayobi4", "1"},
                                   {"hayobig", "交換"},
                                   {"hayobim", "2024"},
                                   {"hayobin", "7"},
                                   {"hayobio", "3"},
                                   {"hakinga", "100000"},
                                   {"hatname", "払戻 一郎"}});
    }
    Screen* screenOf(const QString& name) { return findScreen<Screen>(app(), name); }
    // Opens the screen the way a clerk does; true once it waits in `ready`.
    bool open(const QString& name, const QString& ready) {
        const bool started = [&] {
            if (name == "keisanmc" || name == "tourokumc" || name == "kobetumc" || name == "kensakumc" ||
                name == "seikyumc") {
                Screen* s = menu()->child(name == "kensakumc" ? QStringLiteral("tourokumc") : name);
                s->start();
                if (name != "kensakumc") return true;
                if (!client->stepUntil([s] { return s->isShown() && s->fields.enabled("kensakubutton"); }))
                    return false;
                s->fields.userEdit(QStringLiteral("tname"), QStringLiteral("払戻"));
                return click(QStringLiteral("tourokumc"), QStringLiteral("kensakubutton"));
            }
            Screen* history = screenOf(QStringLiteral("haraikakuninmc"));
            // The list stays open under its rows' screens, the history under its details.
            if (!(name == "hahyouzimc" && history && history->isShown())) {
                if (list()->isShown() ? !settle() : !openList()) return false;
                if (name == "ichiranmc") return true;
                if (!searchContract()) return false;
                if (name == "kakuninmc") return click(row(1)->button(QStringLiteral("kakuninbutton")));
                if (name == "modoshimc") return click(row(1)->button(QStringLiteral("modoshibutton")));
                if (!click(row(1)->button(QStringLiteral("harakakubutton")))) return false;
                if (name == "haraikakuninmc") return true;
                history = screenOf(QStringLiteral("haraikakuninmc"));
            }
            auto* view = client->window()->findChild<RefundHistoryView*>(QStringLiteral("haraikakuninmc"));
            return client->stepUntil([&] { return stateName(history) == "list"; }) && view &&
                   click(view->rows()->row(1)->button(QStringLiteral("modoshibutton")));
        }();
        Screen* s = screenOf(name);
        if (!started || !s)
            qWarning("%s did not start", qPrintable(name));
        else if (!client->stepUntil([&] { return s->isShown() && stateName(s) == ready; }))
            qWarning("%s waits in %s", qPrintable(name), qPrintable(stateName(s)));
        return started && s && client->stepUntil([&] { return s->isShown() && stateName(s) == ready; });
    }
    static QString stateName(const Screen* s) {
        const QMetaObject* m = s->metaObject();
        const int e = m->indexOfEnumerator("State");
        return e < 0 ? QString() : QString::fromLatin1(m->enumerator(e).valueToKey(s->stateValue()));
    }
};

// Every press any screen hears, in order.
QStringList* watchPresses(App& app, QObject* owner) {
    auto* pressed = new QStringList;
    QObject::connect(owner, &QObject::destroyed, [pressed] { delete pressed; });
    QList<Screen*> all = app.findChildren<Screen*>();
    for (Screen* s : all)
        QObject::connect(&s->fields, &Fields::pressed, owner,
                         [pressed, s](const QString& n, int) { *pressed << s->instanceName() + '/' + n; });
    return pressed;
}
} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
    void everyForm_data() {
        QTest::addColumn<QString>("screen");
        QTest::addColumn<QString>("ready");   // the state its form waits in
        QTest::addColumn<QString>("start");   // field Enter is pressed in ("" none)
        QTest::addColumn<QString>("next");    // where the focus is then
        QTest::addColumn<QString>("primary"); // pressed by F9 ("" none)
        QTest::addColumn<QString>("cancel");  // pressed by Esc

        QTest::newRow("registration") << "tourokumc"
                                      << "stopmae"
                                      << "tname"
                                      << "fkana"
                                      << "jikkoubutton"
                                      << "cancelbutton";
        // The price moves on to the period switch: product, period and fee are filled, never typed.
        QTest::newRow("calculator") << "keisanmc"
                                    << "form"
                                    << "kinga"
                                    << "playbutton"
                                    << "tourokubutton"
                                    << "owaributton";
        QTest::newRow("member data") << "kobetumc"
                                     << "stop"
                                     << "usnamex"
                                     << "uyobi3"
                                     << "tourokubutton"
                                     << "owaributton";
        // A list moves on as a text does; Enter in a search field searches (ContractListTest).
        QTest::newRow("contract list search") << "ichiranmc"
                                              << "form"
                                              << "syoumeicombo"
                                              << "nencomboa"
                                              << ""
                                              << "owaributton";
        // Enter in a search field goes on to its button; Esc closes the panel, not the registration under it.
        QTest::newRow("customer search") << "kensakumc"
                                         << "form"
                                         << "namaex"
                                         << "namaebutton"
                                         << ""
                                         << "owaributton";
        // The postal code has no look-up here: it moves on; the fee keeps its own Enter.
        // Its change button stays locked: no F9.
        QTest::newRow("confirmation postal code") << "kakuninmc"
                                                  << "form"
                                                  << "yubin"
                                                  << "sumai"
                                                  << ""
                                                  << "cancelbutton";
        QTest::newRow("confirmation fee") << "kakuninmc"
                                          << "form"
                                          << "hokin"
                                          << "hokin"
                                          << ""
                                          << "cancelbutton";
        QTest::newRow("refund registration") << "modoshimc"
                                             << "stopmae"
                                             << "hayobig"
                                             << "hayobih"
                                             << "jikkoubutton"
                                             << "cancelbutton";
        // The year list moves on, past the locked settlement, which has no F9.
        QTest::newRow("balance") << "seikyumc" << "stop" << "nencombob" << "owaributton" << "" << "owaributton";
        QTest::newRow("refund history") << "haraikakuninmc"
                                        << "list"
                                        << ""
                                        << ""
                                        << ""
                                        << "owaributton";
        // Its change and delete buttons do nothing: no F9.
        QTest::newRow("refund detail") << "hahyouzimc"
                                       << "form"
                                       << "hayobij"
                                       << "hayobi1"
                                       << ""
                                       << "cancelbutton";
    }

    void everyForm() {
        QFETCH(QString, screen);
        QFETCH(QString, ready);
        QFETCH(QString, start);
        QFETCH(QString, next);
        QFETCH(QString, primary);
        QFETCH(QString, cancel);
        Forms f;
        QVERIFY(f.login());
        QVERIFY(f.open(screen, ready));
        Screen* s = f.screenOf(screen);

        // The keys stand on their buttons; a screen reader hears the plain label.
        for (const auto& [name, key] :
             {std::pair{primary, QStringLiteral("F9")}, std::pair{cancel, QStringLiteral("Esc")}}) {
            if (name.isEmpty()) continue;
            auto* b = f.control<QPushButton>(screen, name);
            QVERIFY2(b, qPrintable(name));
            QVERIFY2(b->text().endsWith(QStringLiteral("［%1］").arg(key)), qPrintable(b->text()));
            QCOMPARE(b->accessibleName() + QStringLiteral("［%1］").arg(key), b->text());
        }
        // No other key on another button, but Esc on the back button of a list's other page.
        for (QPushButton* b : f.screenView(screen)->findChildren<QPushButton*>())
            if (b->objectName() != primary && b->objectName() != cancel)
                QVERIFY2(
                    !b->text().contains(QStringLiteral("［")) ||
                        (b->objectName() == QLatin1String("modorubutton") && b->text().endsWith("［Esc］")),
                    qPrintable(b->text()));

        QWidget* field = f.control<QWidget>(screen, start.isEmpty() ? cancel : start);
        QVERIFY(field);
        field->setFocus(Qt::TabFocusReason);
        QCOMPARE(focused(), field->objectName());
        if (!start.isEmpty()) {
            QTest::keyClick(field, Qt::Key_Return);
            QCOMPARE(focused(), next);
        }

        // Round the form with Tab: never on a read-only field.
        QStringList readOnly;
        for (int i = 0; i < 70; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (e && e->isReadOnly()) readOnly << e->objectName();
        }
        QVERIFY2(readOnly.isEmpty(), qPrintable(readOnly.join(',')));

        // Esc presses the cancel button and nothing else, from a field of the form.
        QStringList* pressed = watchPresses(f.app(), s);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(pressed->join(','), screen + '/' + cancel);
        QVERIFY(f.client->stepUntil([s] { return !s->isShown(); }));

        // F9, on the screen opened again, presses the primary button, or nothing.
        QVERIFY(f.open(screen, ready));
        pressed->clear();
        field = f.control<QWidget>(screen, start.isEmpty() ? cancel : start);
        field->setFocus(Qt::TabFocusReason);
        QTest::keyClick(field, Qt::Key_F9);
        QCOMPARE(pressed->join(','), primary.isEmpty() ? QString() : screen + '/' + primary);
    }

    void registrationByKeyboard() {
        ContractSession s(kJune);
        QVERIFY(s.login("sora"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        QCOMPARE(s.widget<QPushButton>("jikkoubutton")->text(), QStringLiteral("登録する［F9］"));
        QCOMPARE(s.widget<QPushButton>("cancelbutton")->text(), QStringLiteral("キャンセル［Esc］"));
        QCOMPARE(s.widget<QPushButton>("jikkoubutton")->accessibleName(), QStringLiteral("登録する"));

        auto* yobia = s.widget<QLineEdit>("yobia");
        yobia->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(yobia, "K-1");
        QTest::keyClick(yobia, Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("tname"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("fkana"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("yubin"));
        // Enter in the postal code looks the address up and stays.
        QTest::keyClicks(QApplication::focusWidget(), "100-0001");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(focused(), QStringLiteral("yubin"));
        QVERIFY(s.client->stepUntil(
            [&] { return reg->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));

        // Round the whole form with Tab: never on a read-only field.
        QStringList seen;
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            auto* e = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (e && e->isReadOnly()) seen << e->objectName();
        }
        QVERIFY2(seen.isEmpty(), qPrintable(seen.join(',')));

        // F9 registers a complete form, from whatever field has the focus.
        s.fillRegistration();
        s.widget<QLineEdit>("keisi")->setFocus();
        const int before = s.contractCount("sora");
        QTest::keyClick(s.widget<QLineEdit>("keisi"), Qt::Key_F9);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        QCOMPARE(s.contractCount("sora"), before + 1);
        // Esc does nothing on the done panel; in the form it cancels.
        QTest::keyClick(s.registrationView(), Qt::Key_Escape);
        QCOMPARE(reg->state(), RegistrationScreen::State::owarimae);
        QTest::mouseClick(s.widget<QPushButton>("tudukebutton"), Qt::LeftButton);
        QCOMPARE(reg->state(), RegistrationScreen::State::stopmae);
        s.widget<QLineEdit>("tname")->setFocus();
        QTest::keyClick(s.widget<QLineEdit>("tname"), Qt::Key_Escape);
        QVERIFY(reg->idle());
    }
};

QTEST_MAIN(KeyboardTest)
#include "KeyboardTest.moc"

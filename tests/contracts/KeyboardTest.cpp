// The registration form for the keyboard: Enter moves on (but looks the
// postal code up where it stands), Tab never stops on a read-only field, F9
// registers and Esc cancels, and the buttons say so.
#include "ContractsFixture.h"

#include <QPushButton>

using namespace kaden;
using namespace kaden::test;

namespace {
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};
QString focused() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
} // namespace

class KeyboardTest : public QObject {
    Q_OBJECT
private slots:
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
        QVERIFY(s.client->stepUntil([&] { return reg->fields.value("sumai") == QStringLiteral("東京都千代田区千代田"); }));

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

// What a one-line field of the real forms takes, by every road a text
// reaches it: typed keys, a paste, and an assistive tool setting the value
// or inserting into it. The model must hold what the field shows.
#include "TestSupport.h"
#include "app/FieldInput.h"
#include "app/Fields.h"
#include "app/FormView.h"
#include "contracts/CalculatorScreen.h"
#include "contracts/RegistrationScreen.h"
#include "menu/MemberDataScreen.h"
#include "refunds/RefundRegistrationScreen.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTest>

using namespace kaden;

namespace {

// How a text reaches the field; arrivingText switches on it. All but typed hand the text over in
// one piece.
enum class Road { typed, pasted, setText, accessibleValue, accessibleInsert };

// Maps the "form" column of the rows to the screen's own table, so the rows run against the real
// field rules. A name not listed here gives an empty table.
FormTable tableOf(const QString& form) {
    if (form == QLatin1String("registration")) return RegistrationScreen::formTable();
    if (form == QLatin1String("calculator")) return CalculatorScreen::formTable();
    if (form == QLatin1String("refund")) return RefundRegistrationScreen::formTable();
    if (form == QLatin1String("member")) return MemberDataScreen::formTable();
    return {};
}

// Types text as keys: Latin-1 through keyClicks, anything else as a
// committed character (keyClicks aborts on non-Latin-1 text).
void typeKeys(QLineEdit* e, const QString& text) {
    for (const QChar c : text) {
        // The split is at ASCII: from 0x80 up a character goes as an unknown key carrying its
        // text. The loop walks UTF-16 units, so a character outside the basic plane would arrive
        // as two events.
        if (c.unicode() < 0x80)
            QTest::keyClick(e, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, e, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

// The "road" column stores its values by meta type. The macro has to stand at global scope,
// outside the namespace above.
Q_DECLARE_METATYPE(Road)

class FormBinderTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Sends the standard paths to test locations, so that a run does not touch the user's own
    // files there.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void arrivingText_data() {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("field");
        QTest::addColumn<Road>("road");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("taken");
        const QString twoLines = QStringLiteral("山田\n太郎");
        const QString windowsLines = QStringLiteral("福岡市中央区\r\n天神1-1\t2階\n");
        // Each text below is tried by the four roads that deliver it whole, with the same result
        // expected: ten texts, forty rows. The road's name goes into the row's name to tell them
        // apart.
        for (Road r : {Road::pasted, Road::setText, Road::accessibleValue, Road::accessibleInsert}) {
            const char* road = r == Road::pasted             ? "paste"
                               : r == Road::setText          ? "setText"
                               : r == Road::accessibleValue ? "a11y value"
                                                             : "a11y insert";
            QTest::addRow("name over two lines, %s", road)
                << "registration" << "tname" << r << twoLines << QStringLiteral("山田 太郎");
            // The CR LF pair becomes one space and so does the tab, while the LF at the end leaves
            // nothing behind.
            QTest::addRow("address with CR LF and tab, %s", road)
                << "registration" << "sumai" << r << windowsLines << QStringLiteral("福岡市中央区 天神1-1 2階");
            QTest::addRow("member name over lines, %s", road)
                << "member" << "usnamex" << r << QStringLiteral("\n電器\n\nの店") << QStringLiteral("電器 の店");
            QTest::addRow("full-width cost, %s", road)
                << "refund" << "hayobii" << r << QStringLiteral("１２３４") << QStringLiteral("1234");
            // Only the letter goes; the digit after it is still taken.
            QTest::addRow("cost with letters, %s", road)
                << "refund" << "hayobij" << r << QStringLiteral("12a3") << QStringLiteral("123");
            QTest::addRow("cost of nine digits, %s", road)
                << "refund" << "hayobi1" << r << QStringLiteral("123456789") << QStringLiteral("12345678");
            QTest::addRow("twenty-digit price, %s", road)
                << "registration" << "kinga" << r << QStringLiteral("12345678901234567890")
                << QStringLiteral("1234567890");
            // The limit counts digits, not commas: of eleven digits ten stay, and the commas keep
            // their places without being grouped afresh.
            QTest::addRow("grouped price too long, %s", road)
                << "registration" << "kinga" << r << QStringLiteral("12,345,678,901") << QStringLiteral("12,345,678,90");
            QTest::addRow("calculator price, %s", road)
                << "calculator" << "kinga" << r << QStringLiteral("１２３４５６７８９０１") << QStringLiteral("1234567890");
            // Letters, hyphen and digits are all brought to half width.
            QTest::addRow("full-width certificate number, %s", road)
                << "registration" << "yobia" << r << QStringLiteral("ＴＮ－０１") << QStringLiteral("TN-01");
        }
        // Keys meet the rules one by one: the eleventh digit and the ninth are not taken.
        QTest::newRow("price typed past ten digits")
            << "registration" << "kinga" << Road::typed << "123456789012" << "1234567890";
        // Thirteen characters are taken here, ten of them digits; the eleventh digit is refused.
        QTest::newRow("grouped price typed") << "registration" << "kinga" << Road::typed << "1,234,567,8901"
                                             << "1,234,567,890";
        QTest::newRow("cost typed past eight digits")
            << "refund" << "hayobii" << Road::typed << "1234567890" << "12345678";
        QTest::newRow("calculator price typed past ten digits")
            << "calculator" << "kinga" << Road::typed << "123456789012" << "1234567890";
        QTest::newRow("name typed with a space stays")
            << "registration" << "tname" << Road::typed << QStringLiteral("山田 太郎") << QStringLiteral("山田 太郎");
    }
    void arrivingText() {
        QFETCH(QString, form);
        QFETCH(QString, field);
        QFETCH(Road, road);
        QFETCH(QString, text);
        QFETCH(QString, taken);

        Fields fields;
        QWidget host;
        // The binder is given the addresses of fields and host, so both are declared before it and
        // outlive it.
        FormBinder binder(&fields, tableOf(form), &host);
        binder.createAll(&host);
        auto* e = qobject_cast<QLineEdit*>(binder.widget(field));
        // The cast gives null for a missing widget or one that is not a one-line edit; the test
        // then stops before using it.
        QVERIFY(e);
        host.show();
        e->setFocus();
        QApplication::setActiveWindow(&host);

        switch (road) {
        case Road::typed:
            typeKeys(e, text);
            break;
        case Road::pasted:
            // The text passes through the clipboard and the field's own paste key, not through a
            // direct call.
            QApplication::clipboard()->setText(text);
            QTest::keyClick(e, Qt::Key_V, Qt::ControlModifier);
            break;
        case Road::setText:
            e->setText(text);
            break;
        case Road::accessibleValue: {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
            QVERIFY(a);
            a->setText(QAccessible::Value, text);
            break;
        }
        case Road::accessibleInsert: {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(e);
            QVERIFY(a && a->editableTextInterface());
            // Inserting at 0 removes nothing, so the expected text holds only for a field that
            // starts out empty.
            a->editableTextInterface()->insertText(0, text);
            break;
        }
        }
        // The field is compared first, then the model: a rule applied to the display alone would
        // pass here and fail on the next line.
        QCOMPARE(e->text(), taken);
        QCOMPARE(fields.value(field), taken);
    }

    // The rule itself, where the table above does not reach: the kinds that
    // keep their text, and where the spaces of a broken line go.
    void takenText_data() {
        // The kind travels as an int and is cast back in takenText, so FieldKind needs no meta
        // type here.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("allowed");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("taken");
        const int text = int(FieldKind::text);
        QTest::newRow("breaks at both ends go") << text << "" << "\r\n山田\n" << "山田";
        // Four characters in a row, line breaks and a tab, give a single space.
        QTest::newRow("a run of breaks is one space") << text << "" << "a\n\n\t\rb" << "a b";
        // Only spaces that stand for breaks are merged or trimmed; typed ones stay, even doubled
        // or at the ends.
        QTest::newRow("spaces typed stay") << text << "" << " a  b " << " a  b ";
        QTest::newRow("line separator") << text << "" << QString("a") + QChar(0x2028) + "b" << "a b";
        QTest::newRow("other control characters") << text << "" << QString("a") + QChar(0x7) + QChar(0x85) + "b"
                                                  << "a b";
        // The allowed set has no space, so the break leaves none: "ab" and "cd" join up.
        QTest::newRow("password: a break in it is no character it takes") << int(FieldKind::password) << "0-9a-z" << "ab\ncd" << "abcd";
        // Width is folded before the allowed set is applied: the text becomes "ABc1", then the
        // capitals are dropped.
        QTest::newRow("full-width letter not allowed goes") << int(FieldKind::password) << "0-9a-z" << "ＡＢｃ１" << "c1";
        // The full-width space turns into the ASCII one, which this allowed set contains.
        QTest::newRow("full-width space where spaces are allowed") << text << "0-9 " << QString("1") + QChar(0x3000) + "2"
                                                                   << "1 2";
        QTest::newRow("multi-line area keeps its lines") << int(FieldKind::area) << "" << "a\nb" << "a\nb";
        QTest::newRow("label keeps its lines") << int(FieldKind::label) << "" << "a\rb" << "a\rb";
    }
    void takenText() {
        QFETCH(int, kind);
        QFETCH(QString, allowed);
        QFETCH(QString, text);
        QFETCH(QString, taken);
        // Calls the rule directly, without a widget or binder. Members of the spec not set here
        // keep their defaults.
        FieldSpec s;
        s.name = QStringLiteral("f");
        s.kind = FieldKind(kind);
        s.allowed = allowed;
        QCOMPARE(fieldinput::taken(s, text), taken);
    }
};

// Supplies main() with the application object that the widgets and clipboard need. The moc output
// is included after it because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(FormBinderTest)
#include "FormBinderTest.moc"

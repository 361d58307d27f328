// Qt's own dialogs speak the client's language: the save dialogs the clerk
// meets (a customer's copy as PDF, a list as CSV) and the print preview's
// texts come in Japanese once the client has installed Qt's catalogue.
#include "shell/QtTranslations.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kaden;

class QtTranslationsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(installQtTranslations(qApp), qPrintable(qtTranslationFolders().join(u' ')));
    }

    // The save dialog as the client opens it (Qt's own, as on a desktop
    // without a native one), shown, its texts read off its controls.
    void saveDialog_data() {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("where to save") << "Look in:" << QStringLiteral("アドレス:");
        QTest::newRow("file name") << "File &name:" << QStringLiteral("ファイル名(&N):");
        QTest::newRow("file type") << "Files of type:" << QStringLiteral("ファイルの種類:");
        QTest::newRow("save button") << "&Save" << QStringLiteral("保存(&S)");
        QTest::newRow("cancel button") << "Cancel" << QStringLiteral("キャンセル");
    }
    void saveDialog() {
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        QFileDialog d(nullptr, QStringLiteral("PDFで保存"));
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.show();
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        QStringList shown;
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->isVisible()) shown << l->text();
        for (QPushButton* b : d.findChildren<QPushButton*>())
            if (b->isVisible()) shown << b->text();
        QVERIFY2(shown.contains(japanese), qPrintable(shown.join(u'|')));
        QVERIFY2(!shown.contains(english), qPrintable(shown.join(u'|')));
    }

    // The print preview's tool bar, by the texts Qt gives its actions.
    void printPreviewTexts_data() {
        QTest::addColumn<QString>("english");
        QTest::addColumn<QString>("japanese");
        QTest::newRow("fit width") << "Fit width" << QStringLiteral("幅をあわせる");
        QTest::newRow("print") << "Print" << QStringLiteral("印刷");
    }
    void printPreviewTexts() {
        QFETCH(QString, english);
        QFETCH(QString, japanese);
        QCOMPARE(QCoreApplication::translate("QPrintPreviewDialog", english.toUtf8().constData()), japanese);
    }
};

QTEST_MAIN(QtTranslationsTest)
#include "QtTranslationsTest.moc"

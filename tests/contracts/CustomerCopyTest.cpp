// The customer's copy of a contract: from the registration's done panel
// (and from the confirmation screen of a stored contract), saved as a
// one-page PDF with its Japanese text and fonts embedded; read back with
// pdftotext and rendered with pdftoppm to look at.
#include "ContractsFixture.h"

#include "app/PrintSheet.h"
#include "contracts/CustomerCopy.h"
#include "util/Numbers.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

using namespace kaden;
using namespace kaden::test;

namespace {
// Pins the site's date to 20 June 2026, so the dates expected on the copy do not depend on the day
// the test is run.
const QList<QPair<QString, QString>> kJune = {{"year", "2026"}, {"mon", "6"}, {"mday", "20"}};

// The name is matched without its version suffix. An unreadable list answers false, so the false
// expected before the preview is paired with a true after it.
bool printSupportMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6PrintSupport");
}

// Waits up to a minute and returns standard output as UTF-8. A program that cannot start, runs too
// long or exits with an error gives a text such as "<pdftotext failed>", which then turns up in
// the message of the check that searches it.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) return QStringLiteral("<%1 failed>").arg(program);
    return QString::fromUtf8(p.readAllStandardOutput());
}
} // namespace

// The first test goes through the client from the form to the saved file; the other two build
// their sheets directly and need no login.
class CustomerCopyTest : public QObject {
    Q_OBJECT
private slots:
    void copyOfARegisteredContract() {
        ContractSession s(kJune);
        QVERIFY(s.login("lumo"));
        QVERIFY(s.openRegistration());
        RegistrationScreen* reg = s.registration();
        s.fillRegistration();
        // The serial number is not among the fields that fillRegistration types, so it is added
        // before the registration is sent.
        reg->fields.userEdit("seiba", QStringLiteral("SN-77"));
        reg->fields.userPress("jikkoubutton", 400);
        QVERIFY(s.stepUntilRegistrationIn(RegistrationScreen::State::owarimae));
        // Notices of the registration itself are cleared, so the one read after saving is the
        // copy's own.
        s.closeNotices();

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("copy.pdf"));
        QString suggested;
        // Stands in for the file dialog, which would wait for a user. It holds references to this
        // test's locals, so it is taken out again right after the click.
        printsheet::setPathChooser([&](QWidget*, const QString& sg) {
            suggested = sg;
            return path;
        });
        auto* pdf = s.widget<QPushButton>("pdfbutton");
        QVERIFY(pdf && pdf->isVisible());
        QVERIFY(s.widget<QPushButton>("hikaebutton")->isVisible());
        grabPng(s.client->window(), QStringLiteral("copy-done-panel-1280x800"));
        QTest::mouseClick(pdf, Qt::LeftButton);
        printsheet::setPathChooser({});
        // Compared at its end because the suggestion may carry a folder in front. W-1001 is the
        // number fillRegistration typed.
        QVERIFY(suggested.endsWith(QStringLiteral("お客様控え_W-1001.pdf")));
        QCOMPARE(s.noticeText(), QStringLiteral("お客様控えをPDFで保存しました。"));

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        QVERIFY(bytes.startsWith("%PDF-"));
        // One page, its fonts inside the file.
        QCOMPARE(bytes.count(QByteArray("/Type /Page\n")) + bytes.count(QByteArray("/Type /Page ")) +
                     bytes.count(QByteArray("/Type /Page/")) + bytes.count(QByteArray("/Type/Page\n")),
                 qsizetype(1));
        // This also matches /FontFile2 and /FontFile3, the keys under which a PDF embeds TrueType
        // and CFF fonts.
        QVERIFY(bytes.contains("/FontFile"));

        // The page as paper shows it.
        const QString png = QString::fromLocal8Bit(qgetenv("KADEN_SHOTS"));
        QDir().mkpath(png);
        // With -singlefile the picture gets exactly the given name plus .png, with no page number,
        // so the check below knows what to look for.
        run(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("60"),
                                          QStringLiteral("-singlefile"), path, png + QStringLiteral("/copy-pdf")});
        QVERIFY(QFile::exists(png + QStringLiteral("/copy-pdf.png")));
        // QFile::copy does not overwrite, so the copy of an earlier run has to go first.
        QFile::remove(png + QStringLiteral("/copy.pdf"));
        QFile::copy(path, png + QStringLiteral("/copy.pdf"));
        // The -layout option keeps captions and values placed as on the page, and the final "-"
        // sends the text to standard output, where run() reads it.
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
        const QString member = s.app().member(QStringLiteral("kaidenwa"));
        // Every text contains the empty string, so an empty phone number would pass the search
        // below without proving anything.
        QVERIFY(!member.isEmpty());
        // Typed values are expected as the page words them, so 100000 becomes 100,000 円. Five
        // years from 10 June 2026 end the day before the anniversary, on 9 June 2031. Values the
        // form worked out itself are taken from its fields.
        for (const QString& shown :
             {QStringLiteral("長期保証契約 お客様控え"), QStringLiteral("佐藤花子 様"), reg->fields.value("hinme"),
              reg->fields.value("maker"),
              reg->fields.value("yobia"), reg->fields.value("keisi"), QStringLiteral("SN-77"),
              QStringLiteral("100,000 円"), QStringLiteral("5年"), QStringLiteral("2031年6月9日"),
              withThousands(reg->fields.value("hokin")) + QStringLiteral(" 円"), reg->fields.value("kanri"), member})
            QVERIFY2(text.contains(shown), qPrintable(shown + QStringLiteral(" not in:\n") + text));
        // The line break straight after the 1 keeps a count such as 10 or 12 from matching.
        QCOMPARE(run(QStringLiteral("pdfinfo"), {path}).contains(QRegularExpression("Pages:\\s+1\\n")), true);

        // 控えを印刷 opens the print preview of the same copy. Qt Print Support
        // comes into the process with it, and not before.
        QVERIFY(!printSupportMapped());
        QString previewClass, previewTitle;
        QTimer watch;
        // The preview is modal and keeps the click below from returning, so it can be looked at
        // and closed only from its own event loop, which this timer runs in. Ticks before the
        // dialog is up find no modal widget and do nothing.
        connect(&watch, &QTimer::timeout, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                previewClass = QString::fromLatin1(dialog->metaObject()->className());
                previewTitle = dialog->windowTitle();
                dialog->resize(1000, 760);
                grabPng(dialog, QStringLiteral("copy-print-preview"));
                dialog->close();
            }
        });
        // Started before the click, since nothing after the click runs until the dialog has been
        // closed.
        watch.start(10);
        QTest::mouseClick(s.widget<QPushButton>("hikaebutton"), Qt::LeftButton);
        // Compared by name, because using the class itself would link Qt Print Support into the
        // test and have it mapped from the start. With no dialog the name stays empty and this
        // fails.
        QCOMPARE(previewClass, QStringLiteral("QPrintPreviewDialog"));
        QCOMPARE(previewTitle, reg->customerCopy().title);
        QVERIFY(printSupportMapped());
    }

    // The PDF's text layer (copy, search, a screen reader) reads back as the
    // page is printed: digits after Latin letters kept, each kanji as
    // itself and not as the radical that looks the same.
    void textLayerReadsAsPrinted_data() {
        QTest::addColumn<QStringList>("faces"); // empty: the sheet's own
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("value");
        const QStringList own;
        QTest::newRow("warranty number") << own << QStringLiteral("保証書番号") << QStringLiteral("B27010001");
        QTest::newRow("model") << own << QStringLiteral("型式") << QStringLiteral("NR-F500");
        QTest::newRow("serial, letters and digits mixed")
            << own << QStringLiteral("製造番号") << QStringLiteral("AB12CD34-x9");
        QTest::newRow("customer") << own << QStringLiteral("お客様名") << QStringLiteral("山田 太郎 様");
        // 長, 谷, 金 and 子 each have a look-alike among Unicode's Kangxi radicals, a different
        // character that a search for the ordinary kanji would not find.
        QTest::newRow("kanji that are radicals too")
            << own << QStringLiteral("販売店") << QStringLiteral("長谷川 金子 電気");
        QTest::newRow("amount") << own << QStringLiteral("購入価格") << QStringLiteral("1,234,567 円");
        QTest::newRow("date") << own << QStringLiteral("保証終了日") << QStringLiteral("2034年6月2日");
        // Where only Noto is there, the digits still read back (its kanji
        // that share a glyph with a radical cannot).
        const QStringList noto{QStringLiteral("Noto Sans CJK JP")};
        QTest::newRow("Noto only: warranty number") << noto << QStringLiteral("保証書番号") << QStringLiteral("B27010001");
        QTest::newRow("Noto only: model") << noto << QStringLiteral("型式") << QStringLiteral("NR-F500");
    }
    void textLayerReadsAsPrinted() {
        QFETCH(QStringList, faces);
        QFETCH(QString, caption);
        QFETCH(QString, value);
        PrintSheet sheet;
        sheet.title = QStringLiteral("長期保証契約 お客様控え");
        sheet.rows = {{caption, value}};
        // An empty list leaves the sheet with its own choice of fonts.
        sheet.faces = faces;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("row.pdf"));
        QVERIFY(sheet.writePdf(path));
        QString text = run(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
        // Caption and value may come out with several spaces or a line break between them; folding
        // all of it to single spaces lets one comparison serve for each.
        text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        QVERIFY2(text.contains(caption + QLatin1Char(' ') + value), qPrintable(text));
        // The title contains 長, one of the kanji that share a glyph with a radical, so it is
        // looked for only with the sheet's own fonts.
        if (faces.isEmpty())
            QVERIFY2(text.contains(sheet.title), qPrintable(text));
    }

    // The confirmation screen's copy is of the contract as stored, whatever
    // the form was changed to for a recomputation.
    void copyOfTheStoredContract() {
        // Stands in for the stored contract, giving a value by field name and an empty string for
        // a name it does not hold.
        const auto stored = [](const QString& k) {
            static const QHash<QString, QString> c = {{"yobia", "AB-1/2"}, {"tname", "山田太郎"}, {"kinga", "1234567"},
                                                      {"hokin", "98000"},  {"honen", "8"},        {"hnitn", "2026"},
                                                      {"hnitt", "6"},      {"hniti", "3"},        {"hoyuu", "2034"},
                                                      {"hoyut", "6"},      {"hoyun", "2"}};
            return c.value(k);
        };
        const PrintSheet sheet = customerCopy(stored, QStringLiteral("そら電気"), QStringLiteral("06-1234-5678"));
        // Keyed by caption, so the checks below do not depend on the order of the rows.
        QHash<QString, QString> rows;
        for (const auto& [caption, value] : sheet.rows)
            rows.insert(caption, value);
        QCOMPARE(rows.value("購入価格"), QStringLiteral("1,234,567 円"));
        // Eight years from 3 June 2026, joined from honen and the three hnit fields, run to 2 June
        // 2034, the date given in hoyuu, hoyut and hoyun.
        QCOMPARE(rows.value("保証期間"), QStringLiteral("8年（2026年6月3日から）"));
        QCOMPARE(rows.value("保証終了日"), QStringLiteral("2034年6月2日"));
        QCOMPARE(rows.value("販売店の電話番号"), QStringLiteral("06-1234-5678"));
        // A "/" of the number never reaches the file name.
        QCOMPARE(sheet.fileStem, QStringLiteral("お客様控え_AB-1_2"));
        // An A4 page at 100 dots to the inch: 8.27 by 11.69 inches.
        QImage page(827, 1169, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, so the paper has to be filled in before painting.
        page.fill(Qt::white);
        QPainter p(&page);
        sheet.paint(p, QRectF(0, 0, page.width(), page.height()));
        // Painting must be finished before the image is saved.
        p.end();
        page.save(QString::fromLocal8Bit(qgetenv("KADEN_SHOTS")) + QStringLiteral("/copy-sheet.png"));
    }
};

QTEST_MAIN(CustomerCopyTest)
#include "CustomerCopyTest.moc"

// 「CSVで保存」 of the list screens: every record of the search, read block by
// block from the stand-in head office, written as the exact bytes a
// spreadsheet opens; cells that look like formulas made inert.
#include "ListFixture.h"

#include "app/CsvText.h"

#include <QFile>
#include <QProgressBar>
#include <QDate>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace kaden;
using namespace kaden::test;

namespace {

// Eight columns in the order the rows below are built, ended by CRLF like every record. The byte
// order mark is not part of this constant; the expected file puts it in front.
const QByteArray kHeader = "No.,お客様名,保証書番号,商品名,住所,払戻回数,残り保証額,保証終了日\r\n";

// An unopenable file yields a marker rather than empty bytes, so a file that was never written
// cannot pass for one written empty.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class CsvExportTest : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a raw text with the cell it must become. An apostrophe goes before a leading
    // =, +, -, @ or tab, and double quotes go around text holding a comma, a quote or a line
    // break.
    void cells_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cell");
        QTest::newRow("plain") << "冷蔵庫" << "冷蔵庫";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("formula") << "=1+2" << "'=1+2";
        QTest::newRow("plus") << "+cmd" << "'+cmd";
        QTest::newRow("minus") << "-2+3" << "'-2+3";
        QTest::newRow("at") << "@SUM(A1)" << "'@SUM(A1)";
        QTest::newRow("tab") << "\tx" << "'\tx";
        // A leading minus alone does not decide it: -500 is a plain number and passes unchanged,
        // while -2+3 above gets the apostrophe.
        QTest::newRow("negative number stays a number") << "-500" << "-500";
        QTest::newRow("comma") << "a,b" << "\"a,b\"";
        QTest::newRow("quotes doubled") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "1F\n2F" << "\"1F\n2F\"";
        // Both rules apply at once, and the order shows: the apostrophe is added to the text first
        // and so lands inside the quotes.
        QTest::newRow("formula with a comma") << "=A1,B1" << "\"'=A1,B1\"";
        QTest::newRow("hyphen inside") << "C-130" << "C-130";
    }
    void cells() {
        QFETCH(QString, text);
        QFETCH(QString, cell);
        QCOMPARE(csv::cell(text), cell);
    }

    void dates_data() {
        QTest::addColumn<QStringList>("ymd");
        QTest::addColumn<QString>("iso");
        QTest::newRow("padded") << QStringList{"2029", "5", "9"} << "2029-05-09";
        QTest::newRow("two digits") << QStringList{"2030", "12", "31"} << "2030-12-31";
        // A part that is empty or not numeric empties the whole date, so no half date reaches the
        // file.
        QTest::newRow("missing day") << QStringList{"2030", "12", ""} << "";
        QTest::newRow("not a number") << QStringList{"2030", "x", "1"} << "";
    }
    void dates() {
        QFETCH(QStringList, ymd);
        QFETCH(QString, iso);
        QCOMPARE(csv::isoDate(ymd[0], ymd[1], ymd[2]), iso);
    }

    // 131 contracts found by name: three block reads (0, 60, 120) with the
    // progress shown, one file with every record in the list's order, and
    // the page on screen as it was.
    void wholeSearchInBlocks() {
        ListFixture f;
        // The name still contains 連番, so the same search finds this contract, while its first
        // character and its quotes exercise both cell rules.
        ContractSpec odd{QStringLiteral("+連番HYPERLINK(\"x\")"), QStringLiteral("@99")};
        odd.more = {{"sumai", QStringLiteral("大阪市北区1-1, \"梅田\"ビル\n3F")},
                    {"kinga", QStringLiteral("1234567")},
                    {"yobih", QStringLiteral("0")},
                    {"yobif", QStringLiteral("0")}};
        // Added before the other 130 yet expected as the last record, number 131, because the list
        // runs from the latest added to the earliest.
        f.add(odd);
        f.addMany(QStringLiteral("連番"), 130, QStringLiteral("C-"));
        QVERIFY(f.login());
        QVERIFY(f.openList());
        f.type(QStringLiteral("namaex"), QStringLiteral("連番"));
        f.press(QStringLiteral("namaebutton"));
        QVERIFY(f.waitFor(ContractListScreen::State::list));
        QCOMPARE(f.list()->list.maintotal, 131);
        // Showing the list has already used the same command, so its reads are counted here and
        // skipped when the export's own are compared.
        const int readsBefore = f.count("rirekikensakuyomu");

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("一覧.csv"));
        ListRowsView* rows = f.view()->rows();
        QString suggested;
        // Stands in for the save dialog: it keeps the suggested name for the checks below and
        // answers with the temporary path.
        rows->setSavePathChooser([&](QWidget*, const QString& s) {
            suggested = s;
            return path;
        });
        f.press(rows->csvButton());
        // Named after what it holds: the list, its search and its day.
        const QString offered = QFileInfo(suggested).fileName();
        QVERIFY2(offered.startsWith(QStringLiteral("契約一覧_")) && offered.contains(QStringLiteral("連番")) &&
                     offered.endsWith(QDate::currentDate().toString(QStringLiteral("-yyyyMMdd")) + QStringLiteral(".csv")),
                 qPrintable(offered));
        QVERIFY2(!offered.contains(QStringLiteral("ichiranmc")), qPrintable(offered));
        QVERIFY(f.list()->csvExporting());
        // Stops the run between the first and second block, the only way to see the bar part
        // filled at 60 of 131 and the button disabled.
        QVERIFY(f.client->stepUntil([&] { return f.list()->csvDone() == 60; }));
        QVERIFY(rows->csvProgress()->isVisible());
        QCOMPARE(rows->csvProgress()->value(), 60);
        QCOMPARE(rows->csvProgress()->maximum(), 131);
        QVERIFY(!rows->csvButton()->isEnabled());
        grabPng(f.client->window(), QStringLiteral("csv-progress-1280x800"));
        f.client->window()->resize(800, 1280);
        grabPng(f.client->window(), QStringLiteral("csv-progress-800x1280"));
        f.client->window()->resize(1280, 800);
        QVERIFY(f.client->stepUntil([&] { return !f.list()->csvExporting(); }));
        QCOMPARE(f.client->app().gaidmc().tyuitext(), RowListScreen::csvSavedText(131));

        QList<QString> bases;
        const auto all = f.server.office().received();
        for (qsizetype i = 0; i < all.size(); ++i)
            if (all[i].command == QLatin1String("rirekikensakuyomu"))
                bases << ListFixture::valueOf(all[i].fields, QStringLiteral("mainbase"));
        QCOMPARE(bases.mid(readsBefore), (QList<QString>{"0", "60", "120"}));

        QByteArray expected = QByteArray("\xEF\xBB\xBF") + kHeader;
        // The loop counts down to follow the list's order: k = 130 gives record 1 with 連番130 and
        // C-130, k = 1 gives record 130 with 連番1 and C-1.
        for (int k = 130; k >= 1; --k)
            expected += QStringLiteral("%1,連番%2,C-%2,冷蔵庫,東京都港区芝公園4-2-8,1,80000,2029-05-09\r\n")
                            .arg(131 - k)
                            .arg(k)
                            .toUtf8();
        // The address keeps its bare line feed inside the quotes, while the record itself ends in
        // CRLF. '@99 has the apostrophe but no quotes, since it holds nothing that needs them.
        expected += QStringLiteral("131,\"'+連番HYPERLINK(\"\"x\"\")\",'@99,冷蔵庫,"
                                   "\"大阪市北区1-1, \"\"梅田\"\"ビル\n3F\",0,1234567,2029-05-09\r\n")
                        .toUtf8();
        const QByteArray written = readAll(path);
        // Comparing piece by piece first makes a failure name the first differing line instead of
        // two whole files. Past the end of the shorter list, value() gives an empty array, so
        // differing lengths are handled too.
        if (written != expected) {
            const QList<QByteArray> w = written.split('\n'), e = expected.split('\n');
            for (qsizetype i = 0; i < qMax(w.size(), e.size()); ++i)
                QCOMPARE(QString::fromUtf8(w.value(i)), QString::fromUtf8(e.value(i)));
        }
        // Still needed after the loop, because decoding to text can hide a difference in the
        // bytes.
        QCOMPARE(written, expected);

        // The page on screen is still the first, and the list is free.
        QCOMPARE(f.list()->list.mainbase, 0);
        QCOMPARE(rows->row(1)->fieldText(QStringLiteral("tname")), QStringLiteral("連番130"));
        QCOMPARE(f.list()->dame, 0);
        QVERIFY(!rows->csvProgress()->isVisible());
        QVERIFY(rows->csvButton()->isEnabled());
    }

    // Cancelled after the first block: nothing is written, the list is free.
    void cancelWritesNothing() {
        ListFixture f;
        // 70 records need more than one block of 60, so 10 are still unread when cancel is pressed
        // and the export is really under way.
        f.addMany(QStringLiteral("中止"), 70, QStringLiteral("S-"));
        QVERIFY(f.login());
        QVERIFY(f.openList());
        f.type(QStringLiteral("namaex"), QStringLiteral("中止"));
        f.press(QStringLiteral("namaebutton"));
        QVERIFY(f.waitFor(ContractListScreen::State::list));
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.csv"));
        ListRowsView* rows = f.view()->rows();
        rows->setSavePathChooser([&](QWidget*, const QString&) { return path; });
        f.press(rows->csvButton());
        QVERIFY(f.client->stepUntil([&] { return f.list()->csvDone() == 60; }));
        f.press(rows->csvCancelButton());
        // Checked without stepping in between: the cancel must take effect within the press
        // itself.
        QVERIFY(!f.list()->csvExporting());
        // Gives a reply still on its way the chance to arrive, so the checks below also prove that
        // it writes no file.
        f.client->step(10);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(f.client->app().gaidmc().tyuitext(), RowListScreen::csvCancelledText());
        QCOMPARE(f.list()->dame, 0);
        // A dialog closed without a path starts nothing.
        rows->setSavePathChooser([](QWidget*, const QString&) { return QString(); });
        f.press(rows->csvButton());
        QVERIFY(!f.list()->csvExporting());
        // Paging works again.
        f.press(f.find<QPushButton>(rows->listsaki(), QStringLiteral("tugibutton")));
        // kankaku is the page length, so the first row of the next page carries the number one
        // above it.
        QVERIFY(f.client->stepUntil([&] { return rows->row(1)->fieldText(QStringLiteral("no")) == QString::number(f.list()->list.kankaku + 1); }));
    }
};

// Supplies main() for the test class. The moc include after it is needed because a Q_OBJECT class
// defined in a .cpp has its generated code compiled in the same file.
QTEST_MAIN(CsvExportTest)
#include "CsvExportTest.moc"

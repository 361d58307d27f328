// Finding contracts: counts, block reads, searches, one contract, and the
// write-out pages, over a member whose contracts the test registers itself.
#include "Records.h"
#include "Schema.h"
#include "SearchText.h"
#include "ServerClient.h"
#include "Store.h"

#include <QRegularExpression>
#include <QSet>
#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <tuple>

namespace {
// Path of the CGI that answers the list, count, search and single-contract commands. Registrations
// go to keisansyori8.cgi and the write-out pages come from kakidashi8.cgi.
const QString kList = QStringLiteral("kakidashix8.cgi");

// One contract as the cases describe it. It is filled by position, so a member added or moved here
// must be followed in each braced list below. contractFields() turns it into the fields of a
// registration and supplies the rest.
struct Sample {
    int year, month, day;
    QString tname, fkana, denwa, yubin, yobia, hinme;
    int kinga;
};

// Names, numbers and products whose characters mean something to SQL, or lie
// outside the basic plane, stored in 1995 out of the way of the other cases.
QList<Sample> literalSamples() {
    // Each name and each certificate number differs from the others, so that
    // searchWordsAreTakenLiterally() can expect exactly one contract for each word. The years 1990
    // to 1999 hold only these six of sora's, and no other case searches that decade for her.
    return {{1995, 1, 5, "割引%商会", "わりびき", "0120-000-001", "100-0001", "V1995-0022", "冷蔵庫", 10000},
            {1995, 1, 6, "A_B商店", "えーびー", "0120-000-002", "100-0001", "V1995-0023", "冷蔵庫", 10000},
            {1995, 1, 7, "AxB電器", "えーえっくすびー", "0120-000-003", "100-0001", "V1995-0024", "冷蔵庫", 10000},
            {1995, 1, 8, "オニール's", "おにーるず", "0120-000-004", "100-0001", "V1995-0025", "冷蔵庫", 10000},
            {1995, 1, 9, "𠮷野 花子", "よしの はなこ", "0120-000-005", "100-0001", "V1995-0026", "冷蔵庫", 10000},
            {1995, 1, 10, "店\"大\"電器", "みせだい", "0120-000-006", "100-0001", "V1995-0027", "冷蔵庫", 10000}};
}

// 150 contracts in 2024 (every third one for 山田 太郎), 5 in 2019, 2 in 2010.
QList<Sample> samples() {
    // The counts that the cases expect follow from this arithmetic. Changing a step or a limit
    // here changes numbers in counts_data(), searches_data(), wordCountsAreReadNotWalked_data(),
    // writeOutPages_data() and others.
    QList<Sample> out;
    for (int i = 1; i <= 150; ++i) {
        const bool yamada = i % 3 == 0;
        out.append({2024, 1 + i % 12, 1 + i % 28, yamada ? "山田 太郎" : "田中　花子",
                    yamada ? "やまだ たろう" : "ﾀﾅｶ ﾊﾅｺ",
                    QStringLiteral("03-5555-%1").arg(i, 4, 10, QLatin1Char('0')),
                    i % 2 ? "150-0002" : "100-0001",
                    QStringLiteral("SR-2024-%1").arg(i, 4, 10, QLatin1Char('0')),
                    i % 2 ? "冷蔵庫" : "エアコン", 10000 + i * 100});
    }
    // The first four are on the 10th of January to April and the fifth on 12/31, so the decade
    // 2010 to 2019 starts its newest-first list with that last day.
    for (int i = 1; i <= 5; ++i)
        // The last on the last day of the year: a range that ends in 2019 holds it.
        out.append({2019, i == 5 ? 12 : i, i == 5 ? 31 : 10, "古川　一郎", "ふるかわ いちろう", "06-1111-000" + QString::number(i),
                    "530-0001", "SR-2019-" + QString::number(i), "テレビ", 50000});
    // With the five of 2019 this makes six contracts for 古川 in the decade from 2010, and the next
    // one, under another name, makes seven contracts in all.
    out.append({2010, 3, 3, "古川　一郎", "ふるかわ いちろう", "06-1111-2010", "530-0001", "SR-2010-1",
                "掃除機", 30000});
    // The name holds markup so that writeOutPages() can check that the page escapes it.
    out.append({2010, 4, 4, "<b>太字</b> & 商店", "たいじ", "06-1111-2011", "530-0001", "SR-2010-2", "炊飯器",
                20000});
    // 157 contracts in all. The order of the list is the order of registration, which decides
    // between contracts of the same date.
    return out;
}

// Builds the whole field list of a keiyakutouroku command for sora. The application date also
// serves as the dates in hnitn, hnitt and hniti, and hoyuu lies five years on, to agree with
// honen. hokin is a twentieth of the price in whole numbers: 20000 gives 1000, and 2010/4/4 gives
// 2015/4/4, which is what the row checked in writeOutPages() shows. Fields keeps its order and
// repeated names, so snenw, stuki and sniti really go out twice. For another member, the caller
// has to replace sibid.
Fields contractFields(const Sample& s) {
    const QString y = QString::number(s.year), m = QString::number(s.month), d = QString::number(s.day);
    return {{"ango", "5678"},
            {"idnow", ""},
            {"sibid", "sora"},
            {"snenw", y},
            {"stuki", m},
            {"sniti", d},
            {"tname", s.tname},
            {"sumai", "大阪府大阪市北区梅田1"},
            {"yubin", s.yubin},
            {"denwa", s.denwa},
            {"kanri", "そら電気"},
            {"snenw", y},
            {"stuki", m},
            {"sniti", d},
            {"fkana", s.fkana},
            {"bikou", ""},
            {"maker", "東栄電機"},
            {"hinme", s.hinme},
            {"keisi", "X-1"},
            {"seiba", "1"},
            {"kinga", QString::number(s.kinga)},
            {"honen", "5"},
            {"hokin", QString::number(s.kinga / 20)},
            {"hnitn", y},
            {"hnitt", m},
            {"hniti", d},
            {"hoyuu", QString::number(s.year + 5)},
            {"hoyut", m},
            {"hoyun", d},
            {"yobia", s.yobia},
            {"yobif", "0"},
            {"yobih", "0"},
            {"yobi1", "1"},
            {"yobi5", "1"},
            {"logdata", "test"}};
}

// Builds the fields for a list or a search. The range runs from imanen to imanen + 9, and a maenen
// that is not empty moves its start back: 2020 with 2010 covers 2010 to 2029. base is the number
// of contracts to skip, so 60 starts with the 61st.
Fields listFields(const QString& word, const QString& field, const QString& imanen, const QString& tannen,
                  const QString& maenen, int base = 0) {
    // Several cases overwrite f[1] (idnowa) and f[2] (mainkankaku) by position, so these entries
    // must stay where they are.
    return {
        {"ango", "5678"},      {"idnowa", "sora"}, {"mainkankaku", "60"}, {"mainbase", QString::number(base)},
        {"kensakugowa", word}, {"dorewo", field},  {"imanen", imanen},    {"tannen", tannen},
        {"maenen", maenen}};
}
// A mix of contracts for the search counts: shared characters, pairs and number
// parts in several fields, characters outside the basic plane, half-width kana,
// over 2005 to 2027 (the decades before, of and after the list screen's), a few
// on one day. Every one has its own certificate number.
QList<Sample> mixedSamples(int count, int seed) {
    // The choices come from k alone, with no random numbers, so a failing count can be repeated.
    // With seed 1 and i = 0, k is 1: the contract is dated 2010/2/1 with phone 045-101-5679,
    // postal code 100-0001, certificate MX-1-0000 and product エアコン.
    static const QStringList names{"山田 太郎", "山田　花子", "田中 一郎", "𠮷野 花子", "ヤマダ商店", "A_B商店", "山本山"};
    static const QStringList readings{"やまだ たろう", "ﾔﾏﾀﾞ ﾊﾅｺ", "たなか いちろう", "よしの はなこ", "ヤマモト"};
    static const QStringList postal{"150-0002", "100-0001", "220-0011", "530-0001", "150-0000"};
    static const QStringList products{"冷蔵庫", "エアコン", "冷凍庫", "洗濯機", "冷蔵ショーケース"};
    QList<Sample> out;
    for (int i = 0; i < count; ++i) {
        const int k = i * 7 + seed;
        // The remainder of 23 keeps the years within 2005 to 2027. Each fifth contract is put on
        // the first of its month. The seed is part of the certificate number, so sets made with
        // different seeds can be stored side by side without sharing one.
        out.append({2005 + (k * 5) % 23, 1 + k % 12, i % 5 == 0 ? 1 : 1 + k % 28, names.at(k % names.size()),
                    readings.at(k % readings.size()),
                    QStringLiteral("045-1%1-%2").arg(k % 37, 2, 10, QLatin1Char('0')).arg(5678 + k % 3),
                    postal.at(k % postal.size()), QStringLiteral("MX-%1-%2").arg(seed).arg(i, 4, 10, QLatin1Char('0')),
                    products.at(k % products.size()), 10000 + i});
    }
    return out;
}

// The member's contracts in the years whose search form holds the word, counted
// over the stored rows.
int storedMatches(HeadOffice& office, const QString& login, const QString& field, const QString& word, int from,
                  int to) {
    // Counts by looking at the normalized text of each stored row, without the full-text index or
    // the token counts, so it can serve as the yardstick for both.
    QSqlQuery q(office.database());
    // The column name cannot be a bound value and is put into the statement as text; it comes from
    // countedWords() only. instr takes the word literally, so % and _ match themselves, and a row
    // that holds the word twice still counts once.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM contracts c JOIN members m ON m.id = c.member_id"
                             " WHERE m.userid = ? AND c.y BETWEEN ? AND ? AND instr(c.n_%1, ?) > 0")
                  .arg(field));
    q.addBindValue(login);
    q.addBindValue(from);
    q.addBindValue(to);
    // The word goes through the same normalization as the stored n_ columns. Without it, a word
    // with a hyphen, a space or another kind of kana would be compared with text that no longer
    // has them in that form.
    q.addBindValue(searchtext::forField(field, word));
    // A failed query gives -1, which no answered count can equal, so it shows up as a difference
    // and not as zero matches.
    return q.exec() && q.next() ? q.value(0).toInt() : -1;
}

// Words of every kind the searches take: characters and pairs, number parts of
// four to seven digits, words of three characters and more, in every field.
QList<QPair<QString, QString>> countedWords() {
    // Some words occur more than once within one value, as 000 does in 150-0000. They show a count
    // that adds up places where it should add up contracts.
    return {{"tname", "山"},        {"tname", "田"},       {"tname", "山田"},     {"tname", "𠮷"},
            {"tname", "花子"},      {"tname", "山田太郎"}, {"tname", "_"},        {"fkana", "ヤマ"},
            {"fkana", "だ"},        {"fkana", "ﾀﾅｶ"},      {"denwa", "0451"},     {"denwa", "5"},
            {"denwa", "45"},        {"denwa", "5679"},     {"denwa", "04510"},    {"denwa", "045-1"},
            {"yubin", "1500"},      {"yubin", "150-0002"}, {"yubin", "00"},       {"yubin", "000"},
            {"yubin", "15000"},     {"yobia", "MX"},       {"yobia", "mx-1"},     {"yobia", "0001"},
            {"hinme", "冷"},        {"hinme", "冷蔵"},     {"hinme", "冷蔵庫"},   {"hinme", "ショ"},
            // the wildcards of a LIKE pattern stand for themselves
            {"tname", "%_%"},       {"hinme", "冷%庫"}};
}

// The ranges the list screen asks for (imanen, maenen), an old one, and ranges
// that are not whole decades, which the token counts do not answer.
QList<QPair<int, int>> countedRanges() {
    // The second number is 0 where no maenen is sent. {2015, 0} means 2015 to 2024 and {2020,
    // 2013} means 2013 to 2029: neither starts at a decade, so a sum of whole decades would be
    // wrong for them.
    return {{2020, 2010}, {2020, 0}, {2010, 0}, {2000, 1990}, {2015, 0}, {2020, 2013}};
}

// Every counted word and range, for both demo members: the count each search
// answers against the stored contracts. Returns the first difference, or "".
QString countsDiffer(HeadOffice& office, ServerClient& sora, ServerClient& lumo) {
    // Both clients must already be logged in, each as the member named beside it. With 30 words
    // and 6 ranges this makes 180 searches for each of them, and it stops at the first that
    // differs.
    for (const auto& [login, client] : QList<QPair<QString, ServerClient*>>{{"sora", &sora}, {"lumo", &lumo}})
        for (const auto& [field, word] : countedWords())
            for (const auto& [imanen, maenen] : countedRanges()) {
                // The year field tannen gets the same value as imanen. An unused maenen goes out
                // as an empty string, not as 0.
                Fields f = listFields(word, field, QString::number(imanen), QString::number(imanen),
                                      maenen ? QString::number(maenen) : QString());
                // listFields() names sora, and a client may only ask for its own member, so the
                // login has to take her place here for lumo's searches to be answered.
                f[1].second = login;
                const auto a = client->command(kList, "rirekikensakuyomu", f);
                // The same range as the server is asked for: {2020, 2013} is counted from 2013 to
                // 2029, {2015, 0} from 2015 to 2024.
                const int expected = storedMatches(office, login, field, word, maenen ? maenen : imanen, imanen + 9);
                // Compared as text. An answer that is an error counts as a difference too, and the
                // message then shows the error in place of the count.
                if (a["maintotal"] != QString::number(expected))
                    return QStringLiteral("%1 %2 \"%3\" %4-%5: answered %6, stored %7")
                        .arg(login, field, word)
                        .arg(maenen ? maenen : imanen)
                        .arg(imanen + 9)
                        .arg(a.map.contains("error") ? a["error"] : a["maintotal"])
                        .arg(expected);
            }
    return {};
}

// The counts table as rows "member decade token n", in order.
QStringList tokenCountRows(const QSqlDatabase& db) {
    // The fixed order lets two states of the table be compared line by line. If the query fails,
    // the single row "no table" comes back, which cannot pass for a filled table where the caller
    // checks the size.
    QSqlQuery q(db);
    QStringList rows;
    if (!q.exec("SELECT member_id, decade, token, n FROM contract_token_counts ORDER BY member_id, decade, token"))
        return {QStringLiteral("no table")};
    while (q.next())
        rows << QStringLiteral("%1 %2 %3 %4").arg(q.value(0).toString(), q.value(1).toString(),
                                                   q.value(2).toString(), q.value(3).toString());
    return rows;
}
} // namespace

// Qt Test runs initTestCase() first and then the slots in the order they are declared; a slot
// ending in _data fills the rows for the slot of the same name. Most cases read the one office
// that initTestCase() fills and depend on its exact numbers, so a case that registers contracts of
// its own starts an office of its own.
class TestServerLists : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void counts_data();
    void counts();
    void decadeListInBlocks();
    void decadeListWithTheDecadeBefore();
    void blocksFromEveryPlace_data();
    void blocksFromEveryPlace();
    void searches_data();
    void searches();
    void searchWordsAreTakenLiterally_data();
    void searchWordsAreTakenLiterally();
    void searchFieldIsRestricted_data();
    void searchFieldIsRestricted();
    void listsBelongToTheirMember();
    void contractsStoredBeforeTheSearchKeysAreFound();
    void searchCountsFollowTheStoredContracts();
    void wordCountsAreReadNotWalked_data();
    void wordCountsAreReadNotWalked();
    void phraseBlocksFollowTheNewestFirst_data();
    void phraseBlocksFollowTheNewestFirst();
    void newestBlocksWhereTheMatchesThinOut_data();
    void newestBlocksWhereTheMatchesThinOut();
    void countsMigrationCountsTheStoredContracts();
    void oneContract();
    void writeOutPages_data();
    void writeOutPages();
    void writeOutRefusals_data();
    void writeOutRefusals();
    void refundWriteOut();

private:
    // Declared before the client that is built on it. Members are destroyed in reverse order, so
    // the client goes first and the office is still there while it does.
    std::unique_ptr<TestOffice> m_office;
    std::unique_ptr<ServerClient> m_sora;
    // A member whose matches thin out towards the newest contracts.
    std::unique_ptr<TestOffice> m_thin;
    // Both stay null until the first row of newestBlocksWhereTheMatchesThinOut() needs them, and
    // serve its later rows as they are. The order matters as it does for the pair above.
    std::unique_ptr<ServerClient> m_thinSora;
};

// Fills the shared office through the same command a client uses, so that search keys, index
// entries and token counts come from the server's own code. If a check fails here, Qt Test does
// not run the other cases.
void TestServerLists::initTestCase() {
    m_office = std::make_unique<TestOffice>();
    m_sora = std::make_unique<ServerClient>(*m_office->office);
    QVERIFY(m_sora->login("sora", "sora"));
    // 163 contracts: 157 from samples() and the 6 of 1995. They are stored in this order, and
    // later ones rank first among contracts of one date.
    for (const Sample& s : samples() + literalSamples()) {
        const auto a = m_sora->command("keisansyori8.cgi", "keiyakutouroku", contractFields(s));
        QVERIFY2(a["kekka"] == "1", qPrintable(a.text()));
    }
}

// kensutotal is the count for the whole range, nentotal the count for the single year in tannen.
// The ranges are 2020 to 2029, 2010 to 2029, 2010 to 2019 and 2000 to 2009.
void TestServerLists::counts_data() {
    QTest::addColumn<QString>("tannen");
    QTest::addColumn<QString>("imanen");
    QTest::addColumn<QString>("maenen");
    QTest::addColumn<QString>("kensutotal");
    QTest::addColumn<QString>("nentotal");
    QTest::newRow("this decade") << "2024"
                                 << "2020"
                                 << ""
                                 << "150"
                                 << "150";
    // 150 of 2024, 5 of 2019 and 2 of 2010 make 157, while the year's own count stays at 150.
    QTest::newRow("with the decade before") << "2024"
                                            << "2020"
                                            << "2010"
                                            << "157"
                                            << "150";
    QTest::newRow("older decade, its year") << "2019"
                                            << "2010"
                                            << ""
                                            << "7"
                                            << "5";
    // A year without contracts gives 0 and leaves the count of its decade alone.
    QTest::newRow("empty year") << "2023"
                                << "2020"
                                << ""
                                << "150"
                                << "0";
    // The contracts of 1995 lie just before this decade, so a range that reached too far back
    // would show up here.
    QTest::newRow("no data") << "2005"
                             << "2000"
                             << ""
                             << "0"
                             << "0";
}

void TestServerLists::counts() {
    QFETCH(QString, tannen);
    QFETCH(QString, imanen);
    QFETCH(QString, maenen);
    QFETCH(QString, kensutotal);
    QFETCH(QString, nentotal);
    const auto a = m_sora->command(
        kList, "kazuyomu",
        {{"ango", "5678"}, {"idnowa", "sora"}, {"tannen", tannen}, {"imanen", imanen}, {"maenen", maenen}});
    // The whole text is compared, so a field too many or in another order fails as well.
    QCOMPARE(a.text(), QStringLiteral("kensutotal=%1&nentotal=%2").arg(kensutotal, nentotal));
}

// Reads the 150 contracts of 2024 as blocks of 60, 60 and 30 and checks that together they hold
// each contract once, newest first.
void TestServerLists::decadeListInBlocks() {
    // The set drops repeats. If one contract came in two blocks and another in none, it would end
    // with fewer than 150 entries even though the three totals still add up.
    QSet<QString> seen;
    // Greater than any date written as eight digits, so the first row passes. It is carried from
    // block to block, which checks the order across their borders too.
    QString previous = "99999999";
    for (int base : {0, 60, 120}) {
        // The list of the whole decade: the year chosen on the form and the last
        // search's word and field travel along and change nothing.
        const auto a =
            m_sora->command(kList, "rirekiyomu", listFields("山田", "tname", "2020", "2029", "", base));
        QCOMPARE(a["maintotal"], QString("150"));
        const int total = a["total"].toInt();
        QCOMPARE(total, base == 120 ? 30 : 60);
        // The rows are numbered from 1, so a number after the last one must not occur.
        QVERIFY(!a.map.contains(QStringLiteral("idnow%1").arg(total + 1)));
        for (int i = 1; i <= total; ++i) {
            const QString n = QString::number(i);
            QCOMPARE(a["snenw" + n], QString("2024"));
            QCOMPARE(a["sibid" + n], QString("sora"));
            seen.insert(a["idnow" + n]);
            // Newest application date first.
            const QString date = QStringLiteral("%1%2%3")
                                     .arg(a["snenw" + n])
                                     .arg(a["stuki" + n].toInt(), 2, 10, QLatin1Char('0'))
                                     .arg(a["sniti" + n].toInt(), 2, 10, QLatin1Char('0'));
            QVERIFY(date <= previous);
            previous = date;
            // Only the presence of these fields is checked, since some of them may well be empty.
            for (const char* key : {"tname", "sumai", "yubin", "denwa", "kinga", "hoyuu", "yobia", "yobi1",
                                    "yobi5", "yobi9", "tnenw", "kanri"})
                QVERIFY2(a.map.contains(QString::fromLatin1(key) + n), key);
        }
    }
    QCOMPARE(seen.size(), 150);
    // A block that starts right after the last contract is no error: it still tells the full count
    // and has no rows.
    const auto past = m_sora->command(kList, "rirekiyomu", listFields("", "", "2020", "2024", "", 150));
    QCOMPARE(past.text(), QString("maintotal=150&total=0"));
}

void TestServerLists::decadeListWithTheDecadeBefore() {
    // The range line reads 2010～2024: the last block ends with 2019 and 2010, newest first.
    const auto a = m_sora->command(kList, "rirekiyomu", listFields("", "", "2020", "2024", "2010", 120));
    QCOMPARE(a["maintotal"], QString("157"));
    QCOMPARE(a["total"], QString("37"));
    QStringList years;
    for (int i = 30; i <= 37; ++i)
        years << a["snenw" + QString::number(i)];
    QCOMPARE(years, (QStringList{"2024", "2019", "2019", "2019", "2019", "2019", "2010", "2010"}));
    // The range 2010 to 2019 without an earlier decade: 2 + 5 contracts, with 2019/12/31 on top.
    const auto older = m_sora->command(kList, "rirekiyomu", listFields("", "", "2010", "2010", ""));
    QCOMPARE(older["maintotal"], QString("7"));
    QCOMPARE(older["total"], QString("7"));
    QCOMPARE(older["stuki1"] + "/" + older["sniti1"], QString("12/31"));
    // A search over the same decade must hold its last day as well: 5 contracts of 2019 and 1 of
    // 2010 for 古川.
    const auto lastDay = m_sora->command(kList, "rirekikensakuyomu", listFields("古川", "tname", "2010", "2019", ""));
    QCOMPARE(lastDay["maintotal"], QString("6"));
}

// The starting points lie on and beside the places where something changes: the ends of 2024
// (150), of 2019 (155) and of the list (157). {148, 7} runs from the end of 2024 through the whole
// of 2019, {97, 60} ends exactly with the last contract, and {300, 60} starts far past it.
void TestServerLists::blocksFromEveryPlace_data() {
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("size");
    // sora's 2010 to 2024: 150 contracts in 2024, 5 in 2019, 2 in 2010.
    const QList<QPair<int, int>> cases{{0, 60},   {1, 60},   {59, 60},  {60, 60}, {149, 60}, {150, 60},
                                       {151, 60}, {154, 1},  {155, 1},  {156, 1}, {157, 60}, {300, 60},
                                       {148, 7},  {145, 10}, {153, 3},  {0, 157}, {0, 200},  {97, 60}};
    for (const auto& [base, size] : cases)
        QTest::addRow("base %d, %d rows", base, size) << base << size;
}

void TestServerLists::blocksFromEveryPlace() {
    QFETCH(int, base);
    QFETCH(int, size);
    Fields f = listFields("", "", "2020", "2024", "2010", base);
    // The block size is found by its name here; the other fields stay as listFields() made them.
    for (auto& p : f)
        if (p.first == "mainkankaku") p.second = QString::number(size);
    const auto a = m_sora->command(kList, "rirekiyomu", f);
    QCOMPARE(a["maintotal"], QString("157"));
    QStringList got;
    for (int i = 1; i <= a["total"].toInt(); ++i)
        got << a["idnow" + QString::number(i)];
    // The newest first by application date, then the later stored first.
    QSqlQuery q(m_office->office->database());
    // The id has to be part of the order. 66 pairs of the 2024 contracts share a date, such as the
    // 1st and the 85th, and without it their order would be left to the database.
    QVERIFY(q.prepare("SELECT c.id FROM contracts c JOIN members m ON m.id = c.member_id WHERE m.userid = 'sora'"
                      " AND c.y BETWEEN 2010 AND 2029 ORDER BY c.y DESC, c.m DESC, c.d DESC, c.id DESC LIMIT ? OFFSET ?"));
    q.addBindValue(size);
    q.addBindValue(base);
    QVERIFY(q.exec());
    QStringList want;
    while (q.next())
        want << q.value(0).toString();
    // Comparing whole lists covers the number of rows, their identity and their order at once.
    // Past the end both are empty.
    QCOMPARE(got, want);
}

// The expected numbers follow from samples(). An empty maenen searches 2020 to 2029, which holds
// the 150 contracts of 2024; with 2010 the 7 older ones are included.
void TestServerLists::searches_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("maenen");
    QTest::addColumn<int>("matches");
    QTest::newRow("name") << "tname"
                          << "山田"
                          << "" << 50;
    // The stored name has a space between its parts and the word has none, so both must lose their
    // spaces before they are compared.
    QTest::newRow("name without the space") << "tname"
                                            << "山田太郎"
                                            << "" << 50;
    // Many of the phone numbers hold a 5. This and the next row check that a token of one field is
    // not taken for the same characters in another.
    QTest::newRow("a phone's digit is not in a name") << "tname"
                                                      << "5"
                                                      << "2010" << 0;
    QTest::newRow("a name's pair is not in a reading") << "fkana"
                                                       << "山田"
                                                       << "" << 0;
    // 田 stands in both 山田 and 田中, so it finds every one of the 150.
    QTest::newRow("one character") << "tname"
                                   << "田"
                                   << "" << 150;
    QTest::newRow("name of the decade before") << "tname"
                                               << "古川"
                                               << "2010" << 6;
    QTest::newRow("outside the range") << "tname"
                                       << "古川"
                                       << "" << 0;
    QTest::newRow("reading") << "fkana"
                             << "やまだ"
                             << "" << 50;
    // Stored as ﾀﾅｶ in half-width kana, asked for in full width: 100 contracts, those whose number
    // is not a multiple of three.
    QTest::newRow("reading in half-width kana") << "fkana"
                                                << "タナカ"
                                                << "" << 100;
    QTest::newRow("reading in katakana, stored in hiragana") << "fkana"
                                                             << "ヤマダ"
                                                             << "" << 50;
    QTest::newRow("reading in hiragana, stored in katakana") << "fkana"
                                                             << "たな"
                                                             << "" << 100;
    QTest::newRow("phone digits") << "denwa"
                                  << "0355550007"
                                  << "" << 1;
    QTest::newRow("phone part") << "denwa"
                                << "5555"
                                << "" << 150;
    // The digits become 5555001, with one more digit to follow in the stored numbers: 0010 to
    // 0019, which is 10 contracts.
    QTest::newRow("phone with full-width digits") << "denwa"
                                                  << "５５５５－００１"
                                                  << "" << 10;
    QTest::newRow("postal code without hyphen") << "yubin"
                                                << "1500002"
                                                << "" << 75;
    QTest::newRow("postal code start") << "yubin"
                                       << "100-"
                                       << "" << 75;
    // Numbers 0100 to 0150, which is 51 contracts.
    QTest::newRow("certificate number") << "yobia"
                                        << "SR-2024-01"
                                        << "" << 51;
    QTest::newRow("certificate in lower case") << "yobia"
                                               << "sr-2024-0150"
                                               << "" << 1;
    QTest::newRow("product") << "hinme"
                             << "冷蔵"
                             << "" << 75;
    // As a wildcard this would find all 157. The one name that does hold a percent sign is of
    // 1995, outside the range.
    QTest::newRow("wildcard is a character") << "tname"
                                             << "%"
                                             << "2010" << 0;
    QTest::newRow("underscore is a character") << "yobia"
                                               << "SR_2024"
                                               << "" << 0;
    // The quotes and OR are part of the word. Read as operators of the full-text index, they would
    // find the contracts of both names.
    QTest::newRow("quote in the word") << "tname"
                                       << "\"山田\" OR 田中"
                                       << "" << 0;
    QTest::newRow("SQL in the word") << "tname"
                                     << "' OR '1'='1"
                                     << "" << 0;
}

void TestServerLists::searches() {
    QFETCH(QString, field);
    QFETCH(QString, word);
    QFETCH(QString, maenen);
    QFETCH(int, matches);
    const auto a =
        m_sora->command(kList, "rirekikensakuyomu", listFields(word, field, "2020", "2024", maenen));
    // Checked first, so that an error answer is reported with its text and not merely as a wrong
    // number.
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    QCOMPARE(a["maintotal"].toInt(), matches);
    // maintotal counts all matches, total only the rows in this block, which is at most the 60
    // that listFields() asks for: 150 matches give 60 rows, 10 matches give 10.
    QCOMPARE(a["total"].toInt(), qMin(matches, 60));
}

// The signs are tried in words of different lengths because short words and words of three
// characters and more are looked up in different ways, and each way has to take them literally.
void TestServerLists::searchWordsAreTakenLiterally_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("found");
    // As a wildcard this would match all six contracts of 1995, and the count of 1 would fail.
    QTest::newRow("percent sign") << "tname"
                                  << "%"
                                  << "割引%商会";
    QTest::newRow("percent sign, two characters") << "tname"
                                                  << "引%"
                                                  << "割引%商会";
    QTest::newRow("percent sign, three characters") << "tname"
                                                    << "%商会"
                                                    << "割引%商会";
    QTest::newRow("underscore") << "tname"
                                << "_"
                                << "A_B商店";
    // Were the underscore a wildcard, AxB電器 would match as well. The small b finds the capital
    // one, since letter case does not count.
    QTest::newRow("underscore is no wildcard") << "tname"
                                               << "_b"
                                               << "A_B商店";
    QTest::newRow("underscore is no wildcard, three characters") << "tname"
                                                                 << "A_B"
                                                                 << "A_B商店";
    QTest::newRow("quote") << "tname"
                           << "'"
                           << "オニール's";
    QTest::newRow("quote, two characters") << "tname"
                                           << "'s"
                                           << "オニール's";
    // The word is one phrase of the index: its double quotes are characters.
    QTest::newRow("double quote") << "tname"
                                  << "\""
                                  << "店\"大\"電器";
    QTest::newRow("double quote, two characters") << "tname"
                                                  << "\"大"
                                                  << "店\"大\"電器";
    QTest::newRow("double quotes, three characters") << "tname"
                                                     << "\"大\""
                                                     << "店\"大\"電器";
    QTest::newRow("outside the basic plane") << "tname"
                                             << "𠮷野"
                                             << "𠮷野 花子";
    // One character, but two UTF-16 units in a QString, so code that measures words by size()
    // would take it for a pair.
    QTest::newRow("outside the basic plane, one character") << "tname"
                                                            << "𠮷"
                                                            << "𠮷野 花子";
    // The hyphen is dropped on both sides, so digits that run across it in V1995-0022 are found.
    QTest::newRow("certificate number without its hyphen") << "yobia"
                                                           << "19950022"
                                                           << "割引%商会";
    QTest::newRow("certificate number with a full-width hyphen") << "yobia"
                                                                 << "v1995－0023"
                                                                 << "A_B商店";
    QTest::newRow("certificate number with its hyphen") << "yobia"
                                                        << "V1995-0024"
                                                        << "AxB電器";
}

void TestServerLists::searchWordsAreTakenLiterally() {
    QFETCH(QString, field);
    QFETCH(QString, word);
    QFETCH(QString, found);
    // Covers 1990 to 1999, which of sora's contracts holds only the literal samples.
    const auto a = m_sora->command(kList, "rirekikensakuyomu", listFields(word, field, "1990", "1995", ""));
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    // Exactly one match shows that the five other names were not taken in; the name is checked
    // next to show that it is the right one.
    QCOMPARE(a["maintotal"], QString("1"));
    QCOMPARE(a["tname1"], found);
}

// The price and the member ID are fields of a contract but not searchable ones, and a piece of SQL
// is no field name at all. All of these get the same message, while a word that is empty or holds
// a NUL gets its own.
void TestServerLists::searchFieldIsRestricted_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("error");
    QTest::newRow("price") << "kinga"
                           << "1"
                           << "検索項目が正しくありません";
    QTest::newRow("member ID") << "sibid"
                               << "lumo"
                               << "検索項目が正しくありません";
    QTest::newRow("SQL as field") << "tname = tname OR 1"
                                  << "x"
                                  << "検索項目が正しくありません";
    QTest::newRow("no field") << ""
                              << "山田"
                              << "検索項目が正しくありません";
    QTest::newRow("no word") << "tname"
                             << ""
                             << "検索語を入力してください";
    // One ordinary and one ideographic space. Nothing is left of the word once spaces are dropped,
    // so it counts as empty.
    QTest::newRow("only spaces") << "tname"
                                 << " 　"
                                 << "検索語を入力してください";
    // The full-text index takes no NUL, however long the word.
    QTest::newRow("NUL in a long word") << "tname" << QStringLiteral("山田%1太郎").arg(QChar(0))
                                        << "検索語に使えない文字が含まれています";
    // A word of one NUL has length one. It must not be answered as an empty word.
    QTest::newRow("NUL in a short word") << "yobia" << QString(QChar(0))
                                         << "検索語に使えない文字が含まれています";
    QTest::newRow("NUL in a number") << "denwa" << QStringLiteral("0355%1").arg(QChar(0))
                                     << "検索語に使えない文字が含まれています";
}

void TestServerLists::searchFieldIsRestricted() {
    QFETCH(QString, field);
    QFETCH(QString, word);
    QFETCH(QString, error);
    const auto a = m_sora->command(kList, "rirekikensakuyomu", listFields(word, field, "2020", "2024", ""));
    // The refusal travels in the text of an ordinary answer with status 200. The whole text is
    // compared, so no contract data may come along with it.
    QCOMPARE(a.status, 200);
    QCOMPARE(a.text(), "error=" + error);
}

// Goes through the refusals one by one: another member's ID, no login, a wrong access code, and a
// negative start.
void TestServerLists::listsBelongToTheirMember() {
    // lumo's contracts never show in sora's lists, and sora cannot ask for lumo's.
    auto a = m_sora->command(kList, "rirekikensakuyomu", listFields("V20", "yobia", "2020", "2024", "2010"));
    QCOMPARE(a["maintotal"], QString("0"));
    Fields f = listFields("", "", "2020", "2024", "");
    // The session is still sora's; only the member asked for changes. The server has to compare
    // the two and not go by the field.
    f[1].second = "lumo";
    QCOMPARE(m_sora->command(kList, "rirekiyomu", f)["error"], QString("他の会員のデータは扱えません"));
    ServerClient anonymous(*m_office->office);
    QCOMPARE(anonymous.command(kList, "kazuyomu", {{"ango", "5678"}, {"idnowa", "sora"}})["error"],
             QString("ログインしてください"));
    QCOMPARE(m_sora->command(kList, "rirekiyomu", {{"ango", "0000"}, {"idnowa", "sora"}})["error"],
             QString("アクセスコードが違います"));
    a = m_sora->command(kList, "rirekiyomu",
                        {{"ango", "5678"}, {"idnowa", "sora"}, {"mainkankaku", "60"}, {"mainbase", "-60"}});
    QCOMPARE(a["error"], QString("数値が正しくありません（mainbase）"));
}

// Builds an SQLite file at the version just before the search keys, puts one contract in, and lets
// HeadOffice::open() bring it up to date. The contract must then be found by words of different
// lengths, and take its place by date among new ones.
void TestServerLists::contractsStoredBeforeTheSearchKeysAreFound() {
    if (onPostgreSQL()) QSKIP("migrates an SQLite file of an older version");
    // A database of the version before the search keys, with a contract of sora's
    // (member 2 once the demo is seeded) stored the way that version stored it.
    QTemporaryDir dir;
    const QString path = dir.filePath("old.sqlite");
    {
        // The braces end the life of the connection object and its query before removeDatabase(),
        // which Qt requires: a connection that is still in use cannot be removed properly.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "old");
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery q(db);
        const auto steps = schema::migrations();
        int version = 0;
        // Runs the steps up to the first one that mentions skey. version ends as the number of
        // steps done, and written to user_version it tells open() where to go on.
        for (; version < steps.size() && !steps.at(version).join(' ').contains("skey"); ++version)
            for (const QString& sql : steps.at(version))
                QVERIFY2(q.exec(sql), qPrintable(sql));
        // If no step mentioned the keys, the loop would have run all of them and the case would
        // test nothing.
        QVERIFY(version < steps.size());
        QVERIFY(q.exec(QStringLiteral("PRAGMA user_version=%1").arg(version)));
        QVERIFY(q.exec("INSERT INTO contracts (site, member_id, y, m, d, created, sibid, snenw, stuki, sniti, tname,"
                       " yobia, hinme, n_tname, n_yobia, n_hinme)"
                       " VALUES ('velmaron', 2, 2024, 3, 9, 0, 'sora', '2024', '3', '9', '旧　契約', 'OLD-2024-1',"
                       " '冷蔵庫', '旧契約', 'old20241', '冷蔵庫')"));
        db.close();
    }
    QSqlDatabase::removeDatabase("old");
    HeadOffice office(path);
    QString error;
    QVERIFY2(office.open(&error), qPrintable(error));
    // Comes after open(), which creates what is still lacking in the tables, and before the login,
    // which needs the member.
    office.seedDemo();
    QVERIFY(office.listen() != 0);
    ServerClient sora(office);
    QVERIFY(sora.login("sora", "sora"));
    // One character, a word of three and a longer certificate number, so that the different ways
    // of searching all get to see the migrated contract.
    for (const auto& [field, word] : QList<QPair<QString, QString>>{{"tname", "旧"}, {"tname", "旧契約"}, {"yobia", "old2024"}}) {
        const auto a = sora.command(kList, "rirekikensakuyomu", listFields(word, field, "2020", "2024", ""));
        QCOMPARE(a["maintotal"], QString("1"));
        QCOMPARE(a["tname1"], QString("旧　契約"));
    }
    QCOMPARE(sora.command(kList, "rirekiyomu", listFields("", "", "2020", "2024", ""))["maintotal"], QString("1"));
    // A contract stored now, applied for in February, takes its place after it by date.
    auto c = contractFields(samples().first());
    const auto stored = sora.command("keisansyori8.cgi", "keiyakutouroku", c);
    QVERIFY2(stored["kekka"] == "1", qPrintable(stored.text()));
    const auto a = sora.command(kList, "rirekiyomu", listFields("", "", "2020", "2024", ""));
    QCOMPARE(a["maintotal"], QString("2"));
    QCOMPARE(a["tname1"], QString("旧　契約"));
    QCOMPARE(a["snenw2"] + "-" + a["stuki2"], QString("2024-2"));
}

void TestServerLists::searchCountsFollowTheStoredContracts() {
    // Every way a contract enters the search indexes: the demo seed (lumo's),
    // registrations through the command (both members, in turns, some on one
    // day), and contracts stored before the search keys, which get their keys
    // and index entries when the head office opens.
    TestOffice t;
    ServerClient sora(*t.office), lumo(*t.office);
    QVERIFY(sora.login("sora", "sora"));
    QVERIFY(lumo.login("lumo", "lumo"));
    // Different seeds keep the certificate numbers apart: MX-1- for sora, MX-2- for lumo.
    const QList<Sample> soras = mixedSamples(60, 1), lumos = mixedSamples(40, 2);
    for (int i = 0; i < soras.size(); ++i) {
        auto a = sora.command("keisansyori8.cgi", "keiyakutouroku", contractFields(soras.at(i)));
        QVERIFY2(a["kekka"] == "1", qPrintable(a.text()));
        // lumo has 40 contracts to sora's 60, so they alternate for the first 40 rounds and the
        // last 20 are sora's alone. Contracts of both members thus lie mixed in the tables, and a
        // count must not take in its neighbour's.
        if (i >= lumos.size()) continue;
        Fields c = contractFields(lumos.at(i));
        // contractFields() fills in sora as the member, and lumo's client has to send its own ID.
        for (auto& [name, value] : c)
            if (name == QLatin1String("sibid")) value = "lumo";
        a = lumo.command("keisansyori8.cgi", "keiyakutouroku", c);
        QVERIFY2(a["kekka"] == "1", qPrintable(a.text()));
    }
    QString differ = countsDiffer(*t.office, sora, lumo);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));

    // Rows of sora's without their keys, as a version before the keys left them
    // in an SQLite file.
    if (onPostgreSQL()) return;
    // Closes the head office first, so that the second connection has the file to itself. t stays,
    // and still knows the path.
    t.office.reset();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "unkeyed");
        db.setDatabaseName(t.dbPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        QVERIFY(q.exec("SELECT id FROM members WHERE userid = 'sora'") && q.next());
        const qint64 soraId = q.value(0).toLongLong();
        for (const Sample& s : mixedSamples(12, 3)) {
            // Names and values are two lists that must grow together. These are the ten fixed
            // ones; the loop below adds each text field and its normalized form, which makes 22 of
            // each.
            QStringList cols{"site", "member_id", "y", "m", "d", "created", "sibid", "snenw", "stuki", "sniti"};
            QVariantList binds{"velmaron", soraId, s.year, s.month, s.day, 0, "sora", s.year, s.month, s.day};
            const QList<QPair<QString, QString>> texts{{"tname", s.tname}, {"fkana", s.fkana}, {"denwa", s.denwa},
                                                       {"yubin", s.yubin}, {"yobia", s.yobia}, {"hinme", s.hinme}};
            for (const auto& [field, value] : texts) {
                // The n_ column gets the same normalization that storedMatches() applies to its
                // words, so the row can be found once it has its key and index entries.
                cols << field << "n_" + field;
                binds << value << searchtext::forField(field, value);
            }
            QStringList marks;
            for (int i = 0; i < cols.size(); ++i)
                marks << "?";
            QVERIFY(q.prepare(QStringLiteral("INSERT INTO contracts (%1) VALUES (%2)").arg(cols.join(", "), marks.join(", "))));
            for (const QVariant& b : binds)
                q.addBindValue(b);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        QVERIFY(q.exec("SELECT COUNT(*) FROM contracts WHERE skey IS NULL") && q.next());
        // Makes sure of the starting point: these 12 rows lack their key and no others do. If the
        // insert had set one, the reopening would have nothing to prove.
        QCOMPARE(q.value(0).toInt(), 12);
        db.close();
    }
    QSqlDatabase::removeDatabase("unkeyed");
    t.office = std::make_unique<HeadOffice>(t.dbPath());
    QString error;
    QVERIFY2(t.office->open(&error), qPrintable(error));
    QVERIFY(t.office->listen() != 0);
    // The clients above belong to the office that was closed, so new ones log in at the new one.
    ServerClient sora2(*t.office), lumo2(*t.office);
    QVERIFY(sora2.login("sora", "sora"));
    QVERIFY(lumo2.login("lumo", "lumo"));
    // Opening the office must have given a key to each of the 12 rows. Only then are the counts
    // compared again, now over 72 of sora's registered and inserted contracts.
    QCOMPARE(t.office->store().scalar("SELECT COUNT(*) FROM contracts WHERE skey IS NULL").toInt(), 0);
    differ = countsDiffer(*t.office, sora2, lumo2);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
}

void TestServerLists::wordCountsAreReadNotWalked_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("matches");
    // True where the answer is expected from contract_token_counts, false where the server counts
    // in the full-text index. The numbers alone look the same either way.
    QTest::addColumn<bool>("counted");
    // sora's 2024: every third of 150 for 山田 太郎 (やまだ たろう), every second a 冷蔵庫.
    QTest::newRow("three characters") << "tname" << "田太郎" << 50 << true;
    QTest::newRow("four characters, a space between") << "tname" << "山田　太郎" << 50 << true;
    QTest::newRow("reading of six") << "fkana" << "やまだたろう" << 50 << true;
    QTest::newRow("product") << "hinme" << "冷蔵庫" << 75 << true;
    // Four times four characters, the longest word here that is still read from the table. It has
    // no matches, so it also covers a word without a row of its own.
    QTest::newRow("sixteen characters, none") << "tname" << "山田太郎山田太郎山田太郎山田太郎" << 0 << true;
    // One character more than the row above, which marks the limit between the two ways of
    // counting.
    QTest::newRow("seventeen characters: the index counts") << "tname" << "山田太郎山田太郎山田太郎山田太郎山" << 0 << false;
    QTest::newRow("part of a phone number: the index counts") << "denwa" << "5555" << 150 << false;
}

void TestServerLists::wordCountsAreReadNotWalked() {
    QFETCH(QString, field);
    QFETCH(QString, word);
    QFETCH(int, matches);
    QFETCH(bool, counted);
    // Asks the server anew at each call: before the table is changed, while it is changed, and
    // afterwards.
    const auto count = [&] {
        return m_sora->command(kList, "rirekikensakuyomu", listFields(word, field, "2020", "2024", ""))["maintotal"];
    };
    QCOMPARE(count(), QString::number(matches));
    // A count read from the table follows the table: put 1000 more there for
    // the word's token, and the answer says so; a count of the index does not.
    const QString token = searchtext::gramToken(int(records::searchableContractFields().indexOf(field)),
                                                searchtext::forField(field, word));
    QSqlQuery q(m_office->office->database());
    // Adds to the row if there is one and inserts it otherwise, which the word without matches
    // needs. SQLite wants a WHERE in a SELECT that is followed by ON CONFLICT, since ON could
    // otherwise be read as part of a join.
    QVERIFY(q.prepare("INSERT INTO contract_token_counts (member_id, decade, token, n)"
                      " SELECT id, 2020, ?, 1000 FROM members WHERE userid = 'sora' AND true"
                      " ON CONFLICT (member_id, decade, token) DO UPDATE SET n = contract_token_counts.n + 1000"));
    q.addBindValue(token);
    QVERIFY(q.exec());
    const QString tampered = count();
    QVERIFY(q.prepare("UPDATE contract_token_counts SET n = n - 1000 WHERE token = ?"));
    q.addBindValue(token);
    QVERIFY(q.exec());
    QVERIFY(q.exec("DELETE FROM contract_token_counts WHERE n = 0"));
    // 田太郎 must answer 1050 in place of 50, while the phone number stays at 150 because the table
    // is not asked.
    QCOMPARE(tampered, QString::number(counted ? matches + 1000 : matches));
    QCOMPARE(count(), QString::number(matches));
}

void TestServerLists::phraseBlocksFollowTheNewestFirst_data() {
    // A phrase of several trigrams ("田中花子") and a part of a phone number
    // ("5555") find their blocks from the oldest end; a pair that finds the
    // same contracts ("花子", "55") from the newest. Every block, the short
    // last one and those past the end, are the same.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("pair");
    QTest::addColumn<int>("matches");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("base");
    for (const auto& [field, word, pair, matches] :
         QList<std::tuple<QString, QString, QString, int>>{{"tname", "田中 花子", "花子", 100}, {"denwa", "5555", "55", 150}})
        for (const auto& [size, base] : QList<QPair<int, int>>{{60, 0}, {60, 60}, {60, 40}, {30, matches - 10},
                                                               {30, matches - 5}, {30, matches - 1}, {30, matches},
                                                               {60, matches + 60}, {200, 0}, {1, 0}, {1, matches - 1}})
            QTest::addRow("%s %d from %d", qPrintable(field), size, base) << field << word << pair << matches << size << base;
}

void TestServerLists::phraseBlocksFollowTheNewestFirst() {
    QFETCH(QString, field);
    QFETCH(QString, word);
    QFETCH(QString, pair);
    QFETCH(int, matches);
    QFETCH(int, size);
    QFETCH(int, base);
    Fields once = listFields(word, field, "2020", "2024", "2010", base);
    Fields newest = listFields(pair, field, "2020", "2024", "2010", base);
    // Entry 2 is the block size mainkankaku. Both searches must get the same one, or their answers
    // could not be equal.
    once[2].second = newest[2].second = QString::number(size);
    const auto a = m_sora->command(kList, "rirekikensakuyomu", once);
    const auto b = m_sora->command(kList, "rirekikensakuyomu", newest);
    QCOMPARE(a["maintotal"], QString::number(matches));
    // What is left after base, held between nothing and a full block: of 100 matches, size 30 from
    // 90 leaves 10, and size 60 from 160 would be -60 and becomes 0.
    QCOMPARE(a["total"].toInt(), qBound(0, matches - base, size));
    // Equal text means the same contracts in the same order with the same fields, whichever end
    // the search started from.
    QCOMPARE(a.text(), b.text());
}

void TestServerLists::newestBlocksWhereTheMatchesThinOut_data() {
    // 250 contracts of 古川 一郎 in 2010 and 2011, then 2 in January 2020 and
    // 150 of 田中 花子 after them: the newest contracts hold few matches for
    // their number, so that the newest matches are found only in older and
    // older ranges of keys; blocks further on than the newest 240 matches are
    // found from the newest end. A character and a pair (counted), a word of
    // three characters (counted in the index) and one of four (walked once).
    QTest::addColumn<QString>("word");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("base");
    for (const QString& word : {QStringLiteral("古"), QStringLiteral("古川"), QStringLiteral("古川一"), QStringLiteral("古川一郎")})
        for (const auto& [size, base] :
             QList<QPair<int, int>>{{60, 0}, {1, 0}, {1, 1}, {1, 2}, {30, 0}, {60, 60}, {60, 100}, {7, 145}, {60, 180},
                                    {60, 181}, {1, 239}, {1, 240}, {200, 100}, {60, 250}, {60, 252}, {200, 0}})
            QTest::addRow("%s %d from %d", qPrintable(word), size, base) << word << size << base;
}

void TestServerLists::newestBlocksWhereTheMatchesThinOut() {
    QFETCH(QString, word);
    QFETCH(int, size);
    QFETCH(int, base);
    // Built for the first row only, since it takes 402 registrations. The later rows just read
    // from it.
    if (!m_thin) {
        m_thin = std::make_unique<TestOffice>();
        m_thinSora = std::make_unique<ServerClient>(*m_thin->office);
        QVERIFY(m_thinSora->login("sora", "sora"));
        QList<Sample> thin;
        // The years alternate between 2010 and 2011, so contracts stored one after the other are
        // not neighbours by date.
        for (int i = 0; i < 250; ++i)
            thin.append({2010 + i % 2, 1 + i % 12, 1 + i % 28, "古川 一郎", "ふるかわ いちろう", "06-1111-0000",
                         "530-0001", QStringLiteral("TH-%1").arg(i), "テレビ", 50000});
        // 2020/1/5 and 2020/1/6. The block below starts in February, so these two come behind all
        // 150 of it in the list.
        for (int i = 0; i < 2; ++i)
            thin.append({2020, 1, 5 + i, "古川 一郎", "ふるかわ いちろう", "06-1111-0000", "530-0001",
                         QStringLiteral("TH-2020-%1").arg(i), "テレビ", 50000});
        // Years 2020 to 2023 and months 2 to 12. None of these match a word of this case, so a
        // search from the newest end passes 150 contracts before its first match.
        for (int i = 0; i < 150; ++i)
            thin.append({2020 + i % 4, 2 + i % 11, 1 + i % 28, "田中 花子", "たなか はなこ", "03-5555-0000",
                         "100-0001", QStringLiteral("TN-%1").arg(i), "冷蔵庫", 10000});
        // as_const keeps the loop from detaching the list, which would copy it.
        for (const Sample& c : std::as_const(thin)) {
            const auto a = m_thinSora->command("keisansyori8.cgi", "keiyakutouroku", contractFields(c));
            QVERIFY2(a["kekka"] == "1", qPrintable(a.text()));
        }
    }
    Fields f = listFields(word, "tname", "2020", "2024", "2010", base);
    f[2].second = QString::number(size);
    const auto a = m_thinSora->command(kList, "rirekikensakuyomu", f);
    QVERIFY2(!a.map.contains("error"), qPrintable(a.text()));
    // The same for each of the four words, as all of them stand in 古川 一郎 and in no other name
    // here. Past the end of the list the count stays too.
    QCOMPARE(a["maintotal"], QString("252"));
    // The block as the stored contracts have it: newest first, from base.
    QSqlQuery q(m_thin->office->database());
    // The expected block is taken from the rows themselves, ordered by their search key and
    // compared with instr, without index or token counts.
    QVERIFY(q.prepare("SELECT c.id FROM contracts c JOIN members m ON m.id = c.member_id WHERE m.userid = 'sora'"
                      " AND c.y BETWEEN 2010 AND 2029 AND instr(c.n_tname, ?) > 0 ORDER BY c.skey DESC LIMIT ? OFFSET ?"));
    q.addBindValue(searchtext::forField("tname", word));
    q.addBindValue(size);
    q.addBindValue(base);
    QVERIFY(q.exec());
    QStringList expected, answered;
    while (q.next())
        expected << q.value(0).toString();
    for (int n = 1; n <= a["total"].toInt(); ++n)
        answered << a["idnow" + QString::number(n)];
    QCOMPARE(answered, expected);
}

// Registers contracts, notes the token counts they produced, drops the table, and runs the steps
// of the migration that fill it. The result must equal the noted rows one by one.
void TestServerLists::countsMigrationCountsTheStoredContracts() {
    if (onPostgreSQL()) QSKIP("migrates an SQLite file of an older version");
    // A database of the version before the token counts, with contracts of both
    // members in it: the migration counts them as the registrations did.
    TestOffice t;
    {
        ServerClient sora(*t.office);
        QVERIFY(sora.login("sora", "sora"));
        // 56 contracts of sora's. lumo's come with the demo data, so the table has rows for both
        // members.
        for (const Sample& s : mixedSamples(50, 4) + literalSamples()) {
            const auto a = sora.command("keisansyori8.cgi", "keiyakutouroku", contractFields(s));
            QVERIFY2(a["kekka"] == "1", qPrintable(a.text()));
        }
    }
    const QStringList registered = tokenCountRows(t.office->database());
    // Guards against an empty comparison: a table with nothing in it, or the one row "no table",
    // would otherwise equal itself.
    QVERIFY(registered.size() > 1000);
    t.office.reset();
    int version = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "before");
        db.setDatabaseName(t.dbPath());
        QVERIFY(db.open());
        QSqlQuery q(db);
        const auto steps = schema::migrations();
        // The body is empty on purpose: the loop only looks for the first step that mentions the
        // table and leaves its index in version.
        for (; version < steps.size() && !steps.at(version).join(' ').contains("contract_token_counts"); ++version) {
        }
        QVERIFY(version < steps.size());
        QVERIFY(q.exec("DROP TABLE contract_token_counts"));
        // That step, and each later one that fills the counts, run again on
        // the table as it stood before them; the other steps left as they are.
        for (qsizetype step = version; step < steps.size(); ++step) {
            // Steps that do not touch the counts have already been applied to this file, and
            // repeating them on tables that have their result could fail.
            if (!steps.at(step).join(' ').contains("contract_token_counts")) continue;
            for (const QString& statement : steps.at(step))
                QVERIFY2(q.exec(statement), qPrintable(q.lastError().text()));
        }
        db.close();
    }
    QSqlDatabase::removeDatabase("before");
    t.office = std::make_unique<HeadOffice>(t.dbPath());
    QString error;
    QVERIFY2(t.office->open(&error), qPrintable(error));
    // The steps are numbered from 0, so a database that has had step number version stands at
    // least one higher.
    QVERIFY(t.office->store().schemaVersion() > version);
    const QStringList migrated = tokenCountRows(t.office->database());
    // The sizes come first, so that the loop cannot read past the end of the shorter list.
    // Comparing row by row then names the first row that differs.
    QCOMPARE(migrated.size(), registered.size());
    for (int i = 0; i < migrated.size(); ++i)
        QCOMPARE(migrated.at(i), registered.at(i));
    QVERIFY(t.office->listen() != 0);
    ServerClient sora(*t.office), lumo(*t.office);
    QVERIFY(sora.login("sora", "sora"));
    QVERIFY(lumo.login("lumo", "lumo"));
    const QString differ = countsDiffer(*t.office, sora, lumo);
    QVERIFY2(differ.isEmpty(), qPrintable(differ));
}

// Fetches one contract by the ID that a search returned, then checks that another member's ID and
// an ID that is no number give an error and no data.
void TestServerLists::oneContract() {
    const auto list =
        m_sora->command(kList, "rirekikensakuyomu", listFields("0007", "denwa", "2020", "2024", ""));
    const QString idnow = list["idnow1"];
    QVERIFY(!idnow.isEmpty());
    auto a =
        m_sora->command(kList, "keiyakukobetuyomu",
                        {{"ango", "5678"}, {"idnowa", idnow}, {"nenwa", "2024"}, {"tukiwa", list["stuki1"]}});
    QCOMPARE(a["idnow"], idnow);
    QCOMPARE(a["denwa"], QString("03-5555-0007"));
    QCOMPARE(a["yobia"], QString("SR-2024-0007"));
    QCOMPARE(a["tnenw"].size(), 4);
    // Another member's contract is not there for sora.
    QSqlQuery q(m_office->office->database());
    // Takes a real ID of lumo's straight from the table. The answer has to say that there is no
    // such contract, without telling that it exists for someone else.
    QVERIFY(q.exec("SELECT idnow FROM contracts WHERE sibid = 'lumo' LIMIT 1") && q.next());
    a = m_sora->command(kList, "keiyakukobetuyomu", {{"ango", "5678"}, {"idnowa", q.value(0).toString()}});
    QCOMPARE(a.text(), QString("error=契約データが見つかりません"));
    QVERIFY(!a.map.contains("tname"));
    a = m_sora->command(kList, "keiyakukobetuyomu", {{"ango", "5678"}, {"idnowa", "abc"}});
    QCOMPARE(a.text(), QString("error=数値が正しくありません（idnowa）"));
}

void TestServerLists::writeOutPages_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("month");
    QTest::addColumn<int>("rows");
    QTest::newRow("year") << "kaiinkeiyakuen"
                          << "2024"
                          << "" << 150;
    // The yearly command takes no notice of a month: only one of the five contracts is of March,
    // yet all five are expected.
    QTest::newRow("year, month sent along") << "kaiinkeiyakuen"
                                            << "2019"
                                            << "3" << 5;
    // The contracts with i = 11, 23 and so on up to 143 fall in December, 12 of them.
    QTest::newRow("month") << "tukikaiinkeiyakuen"
                           << "2024"
                           << "12" << 12;
    QTest::newRow("empty month") << "tukikaiinkeiyakuen"
                                 << "2023"
                                 << "5" << 0;
    QTest::newRow("escaped text") << "kaiinkeiyakuen"
                                  << "2010"
                                  << "" << 2;
}

// Compares each page with the stored rows: their number, the count and sum in its last row, and
// the escaping of names.
void TestServerLists::writeOutPages() {
    QFETCH(QString, command);
    QFETCH(QString, year);
    QFETCH(QString, month);
    QFETCH(int, rows);
    // The browser has none of the client's cookies: the address is signed with
    // the page key of sora's session instead.
    ServerClient browser(*m_office->office);
    // 2024 gives the decade 2020. The month is added only where the row has one, and it has to be
    // there before signing, as the signature is made over the query.
    Fields query{{"command", command},           {"nenwa", year},  {"idwa", "sora"},
                 {"imanen", year.left(3) + "0"}, {"ango", "5678"}, {"namaewa", "そら電気"}};
    if (!month.isEmpty()) query.append(qMakePair(QStringLiteral("tukiwa"), month));
    // The same address without a signature must be refused, which shows that the page opens below
    // because of the signature.
    QCOMPARE(browser.get("kaden/velmaron/kakidashi8.cgi", query).status, 403);
    const auto a = browser.get("kaden/velmaron/kakidashi8.cgi",
                               ServerClient::signQuery(query, m_sora->pageKey(), QDateTime::currentSecsSinceEpoch()));
    QCOMPARE(a.status, 200);
    QVERIFY(a.contentType.startsWith("text/html"));
    const QString html = a.text();
    QVERIFY(html.contains("そら電気"));
    // Counts the rows that begin with a number cell, which leaves out the heading and the total.
    QCOMPARE(int(html.count(QRegularExpression("<tr><td class=\"n\">\\d+</td>"))), rows);

    QSqlQuery q(m_office->office->database());
    // SUM over no rows is NULL, and COALESCE turns it into the 0 that the page of an empty month
    // shows. The price is stored as text and has to be cast before adding.
    q.prepare(
        QString(
            "SELECT COUNT(*), COALESCE(SUM(CAST(kinga AS INTEGER)), 0) FROM contracts WHERE sibid = 'sora'"
            " AND snenw = ?") +
        (command.startsWith("tuki") ? " AND stuki = ?" : ""));
    q.addBindValue(year);
    if (command.startsWith("tuki")) q.addBindValue(month);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toInt(), rows);
    QString sum = q.value(1).toString();
    // Puts in the commas from the right: 2632500 becomes 2632,500 at 4 and 2,632,500 at 1. For
    // 250000 the loop stops at 0, so no comma lands in front.
    for (int i = sum.size() - 3; i > 0; i -= 3)
        sum.insert(i, ',');
    QVERIFY2(html.contains(QStringLiteral("<td>%1件</td>").arg(rows)), qPrintable(html.right(400)));
    // The cell with the sum either ends its row or is followed by an empty cell, depending on the
    // page.
    QVERIFY2(html.contains("<td class=\"n\">" + sum + "</td></tr>") ||
                 html.contains("<td class=\"n\">" + sum + "</td><td></td>"),
             qPrintable(sum));
    if (year == "2010") {
        QVERIFY(html.contains("&lt;b&gt;太字&lt;/b&gt; &amp; 商店"));
        QVERIFY(!html.contains("<b>太字"));
        // One whole row: each cell from its own field, in the heading's order.
        QVERIFY2(html.contains(QStringLiteral(
                     "<tr><td class=\"n\">2</td><td>2010/4/4</td><td>SR-2010-2</td>"
                     "<td>&lt;b&gt;太字&lt;/b&gt; &amp; 商店</td><td>06-1111-2011</td><td>炊飯器</td><td>東栄電機</td>"
                     "<td>X-1</td><td class=\"n\">20,000</td><td>5年</td><td class=\"n\">1,000</td><td>2015/4/4</td></tr>\n")),
                 qPrintable(html.right(900)));
    }
}

void TestServerLists::writeOutRefusals_data() {
    QTest::addColumn<QString>("ango");
    QTest::addColumn<QString>("idwa");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("year");
    QTest::addColumn<QString>("key");
    // Seconds between signing and the request. 540 is nine minutes and passes, 660 is eleven and
    // does not, and a negative age is a signature from the future.
    QTest::addColumn<int>("age");
    QTest::addColumn<int>("status");
    // clang-format off
    QTest::newRow("signed and fresh") << "5678" << "sora" << "kaiinkeiyakuen" << "2024" << "sora" << 0 << 200;
    QTest::newRow("nine minutes old") << "5678" << "sora" << "kaiinkeiyakuen" << "2024" << "sora" << 540 << 200;
    QTest::newRow("unsigned") << "5678" << "sora" << "kaiinkeiyakuen" << "2024" << "none" << 0 << 403;
    QTest::newRow("eleven minutes old") << "5678" << "sora" << "kaiinkeiyakuen" << "2024" << "sora" << 660 << 403;
    QTest::newRow("from the future") << "5678" << "sora" << "kaiinkeiyakuen" << "2024" << "sora" << -300 << 403;
    // The key is that of a real session, but the page asked for is sora's, so the key must belong
    // to the member in idwa.
    QTest::newRow("another member's key") << "5678" << "sora" << "kaiinkeiyakuen" << "2024" << "lumo" << 0 << 403;
    QTest::newRow("a made-up key") << "5678" << "sora" << "kaiinkeiyakuen" << "2024" << "made-up" << 0 << 403;
    // The wrong code is signed with sora's own key, so the refusal comes from the code and not
    // from the signature. The rows with an unknown command or a bad year work the same way and
    // give 400 in place of 403.
    QTest::newRow("wrong access code") << "1234" << "sora" << "kaiinkeiyakuen" << "2024" << "sora" << 0 << 403;
    QTest::newRow("unknown member") << "5678" << "nobody" << "kaiinkeiyakuen" << "2024" << "sora" << 0 << 403;
    QTest::newRow("no member") << "5678" << "" << "kaiinkeiyakuen" << "2024" << "sora" << 0 << 403;
    QTest::newRow("unknown command") << "5678" << "sora" << "kaiinsubete" << "2024" << "sora" << 0 << 400;
    QTest::newRow("year in words") << "5678" << "sora" << "kaiinkeiyakuen" << "二千" << "sora" << 0 << 400;
    // The query of this case never carries tukiwa, which a monthly command cannot do without.
    QTest::newRow("month missing") << "5678" << "sora" << "tukikaiinharaimodo" << "2024" << "sora" << 0 << 400;
    // clang-format on
}

void TestServerLists::writeOutRefusals() {
    QFETCH(QString, ango);
    QFETCH(QString, idwa);
    QFETCH(QString, command);
    QFETCH(QString, year);
    QFETCH(QString, key);
    QFETCH(int, age);
    QFETCH(int, status);
    ServerClient lumo(*m_office->office);
    QVERIFY(lumo.login());
    // The row names whose key to use: sora's, lumo's, or for any other value one that belongs to
    // neither session.
    const QString pageKey = key == "sora" ? m_sora->pageKey()
                            : key == "lumo" ? lumo.pageKey()
                                            : QString(64, QLatin1Char('0'));
    ServerClient browser(*m_office->office);
    const Fields query{{"command", command}, {"nenwa", year}, {"idwa", idwa}, {"ango", ango}};
    // "none" sends the bare query. Otherwise the time of signing is moved back by age, so an old
    // or future signature needs no waiting.
    const auto a = browser.get("kaden/velmaron/kakidashi8.cgi",
                               key == "none" ? query
                                             : ServerClient::signQuery(
                                                   query, pageKey, QDateTime::currentSecsSinceEpoch() - age));
    QCOMPARE(a.status, status);
    // Refusals are pages for a browser too, so they must come as HTML, but without a table of
    // contracts.
    QVERIFY(a.contentType.startsWith("text/html"));
    QCOMPARE(a.text().contains("<table>"), status == 200);
    // The address answers reading only; a POST gets 405 before anything else about it counts.
    QCOMPARE(browser.send("POST", "kaden/velmaron/kakidashi8.cgi").status, 405);
}

// Checks the refund pages against the refunds table: lumo's year with all its refunds, and a month
// of sora's, who has none.
void TestServerLists::refundWriteOut() {
    QSqlQuery q(m_office->office->database());
    // Picks the year with the most refunds, so that the case does not depend on which years the
    // demo data covers.
    QVERIFY(q.exec("SELECT hayobim, MIN(hayobin), COUNT(*), SUM(CAST(hayobiq AS INTEGER)) FROM refunds"
                   " WHERE hasibid = 'lumo' GROUP BY hayobim ORDER BY COUNT(*) DESC LIMIT 1"));
    QVERIFY(q.next());
    const QString year = q.value(0).toString();
    const int n = q.value(2).toInt();
    ServerClient lumo(*m_office->office);
    QVERIFY(lumo.login());
    // signedGet() signs with the key of the client's own session, so no key is passed along here.
    // The month goes out empty, which the yearly command accepts.
    const auto a = lumo.signedGet("kaden/velmaron/kakidashi8.cgi", {{"command", "kaiinharaimodo"},
                                                                 {"nenwa", year},
                                                                 {"idwa", "lumo"},
                                                                 {"imanen", year.left(3) + "0"},
                                                                 {"ango", "5678"},
                                                                 {"namaewa", "ルモ電器 本店"},
                                                                 {"tukiwa", ""},
                                                                 {"donoden", ""}});
    QCOMPARE(a.status, 200);
    QCOMPARE(int(a.text().count(QRegularExpression("<tr><td class=\"n\">\\d+</td>"))), n);
    QVERIFY(a.text().contains(QStringLiteral("<td>%1件</td>").arg(n)));
    QVERIFY(a.text().contains("払戻し一覧"));
    // sora has no refunds.
    const auto none = m_sora->signedGet("kaden/velmaron/kakidashi8.cgi", {{"command", "tukikaiinharaimodo"},
                                                                    {"nenwa", year},
                                                                    {"idwa", "sora"},
                                                                    {"ango", "5678"},
                                                                    {"tukiwa", "1"}});
    // A member without refunds gets a proper page with a count of 0, not an error.
    QVERIFY(none.text().contains("<td>0件</td>"));
}

// Supplies main(). The moc output is included after it because the class with Q_OBJECT is defined
// in a .cpp file and not in a header.
QTEST_MAIN(TestServerLists)
#include "tst_server_lists.moc"

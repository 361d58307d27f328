// bench-search: how the member's list commands scale with the size of the
// member's contract table.
//
// Two head offices run in this process, each on a free port with its own
// database: one holding a large number of contracts for the demo member
// (100,000 by default), one holding a baseline (1,000 by default). Every
// request goes over real HTTP, in turn to both offices, and is timed from the
// post to the end of the reply. Each request's figure is the ratio of its
// median on the large database to its median on the baseline, so the result
// does not depend on how fast the machine is.
//
// Usage: bench-search [runs] [--bound B] [--contracts N] [--baseline N]
// Exits 0 whatever the timings are; 1 only when setup fails.
#include "Contracts.h"
#include "DemoSeed.h"
#include "HeadOffice.h"
#include "Members.h"
#include "Store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace {

const QString kSite = QStringLiteral("velmaron");
const QString kLogin = QStringLiteral("lumo");
const QString kPassword = QStringLiteral("lumo");
const QString kAngo = QStringLiteral("5678");
constexpr int kFirstYear = 2005;
constexpr int kReplyTimeoutMs = 120000;

using Fields = QList<QPair<QString, QString>>;

struct SetupFailure {
    QString message;
};

// ---------------------------------------------------------------------------
// Contract data: the demo shop's customers, products and towns, spread evenly
// over the years from kFirstYear to today, registered in date order.

const char* const kProducts[] = {"冷蔵庫", "洗濯機",         "エアコン",   "テレビ",
                                 "電子レンジ", "掃除機",     "炊飯器",     "パソコン",
                                 "食器洗い乾燥機", "衣類乾燥機", "ブルーレイレコーダー", "温水洗浄便座"};
const char* const kMakers[] = {"パナミック", "東栄電機", "日光製作所", "三星電器",
                               "晴海電工",   "ソニカ",   "富士見電機", "ダイワ工業"};

template <class T, std::size_t N> const T& pick(QRandomGenerator& g, const T (&items)[N]) {
    return items[g.bounded(int(N))];
}


QMap<QString, QString> makeContract(QRandomGenerator& g, const demo::Customer& c, const QDate& on, int serial,
                                    const QString& memberName) {
    const int years = g.bounded(2) == 0 ? 5 : 8;
    const qint64 price = qint64(g.bounded(20, 400)) * 1000;
    const qint64 fee = price * (years == 5 ? 5 : 8) / 100;
    const QDate end = on.addYears(years).addDays(-1);
    const QString y = QString::number(on.year()), m = QString::number(on.month()),
                  d = QString::number(on.day());
    return {
        {"tname", c.tname},
        {"sumai", c.sumai},
        {"yubin", c.yubin},
        {"denwa", c.denwa},
        {"kanri", memberName},
        {"snenw", y},
        {"stuki", m},
        {"sniti", d},
        {"fkana", c.fkana},
        {"bikou", g.bounded(6) == 0 ? QStringLiteral("配送後に設置") : QString()},
        {"maker", QString::fromUtf8(pick(g, kMakers))},
        {"hinme", QString::fromUtf8(pick(g, kProducts))},
        {"keisi", QStringLiteral("%1-%2").arg(QChar('A' + g.bounded(26))).arg(g.bounded(100, 999))},
        {"seiba", QString::number(g.bounded(10000000, 99999999))},
        {"kinga", QString::number(price)},
        {"honen", QString::number(years)},
        {"hokin", QString::number(fee)},
        {"hnitn", y},
        {"hnitt", m},
        {"hniti", d},
        {"hoyuu", QString::number(end.year())},
        {"hoyut", QString::number(end.month())},
        {"hoyun", QString::number(end.day())},
        {"yobia", QStringLiteral("V%1-%2").arg(on.year()).arg(serial, 4, 10, QLatin1Char('0'))},
        {"yobic", QString::number(fee - price / 50)},
        {"yobid", QString::number(price / 100)},
        {"yobie", QString::number(price / 100)},
        {"yobif", "0"},
        {"yobih", "0"},
        {"yobij", "0"},
        {"yobi1", g.bounded(5) == 0 ? "0" : "1"},
        {"yobi5", "0"},
        {"yobi6", QString::number(price / 200)},
        {"yobi7", "0"},
    };
}

// Replaces the demo member's contracts with `count` generated ones, in one transaction.
void fillContracts(Store& store, qint64 count) {
    store.transaction([&] {
        const qint64 member = members::idByLogin(store, kSite, kLogin);
        if (member == 0) throw StoreError{QStringLiteral("the demo member is missing")};
        const QString memberName =
            store.scalar(QStringLiteral("SELECT usname FROM members WHERE id = ?"), {member}).toString();
        store.exec(QStringLiteral("DELETE FROM contracts WHERE member_id = ?"), {member});

        QRandomGenerator g(20050401);
        const QDate first(kFirstYear, 1, 1);
        const qint64 span = first.daysTo(QDate::currentDate()) + 1;
        QList<demo::Customer> regulars;
        int serialYear = 0;
        int serial = 0;
        for (qint64 i = 0; i < count; ++i) {
            const QDate on = first.addDays(i * span / count);
            if (on.year() != serialYear) {
                serialYear = on.year();
                serial = 0;
            }
            // One customer in five comes back.
            demo::Customer c;
            if (!regulars.isEmpty() && g.bounded(5) == 0) {
                c = regulars.at(g.bounded(int(regulars.size())));
            } else {
                c = demo::randomCustomer(g);
                if (regulars.size() < 5000) regulars.append(c);
            }
            contracts::insert(store, kSite, member, makeContract(g, c, on, ++serial, memberName), on);
        }
    });
    // Fold the write-ahead log into the file, as a long-running server's checkpoints would.
    store.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

// ---------------------------------------------------------------------------
// One head office with its database and one logged-in client.

struct Answer {
    bool ok = false;
    int status = 0;
    QMap<QString, QString> map;
    QString text;
};

class Office {
public:
    Office(const QString& path, qint64 contracts) : m_contracts(contracts) {
        QElapsedTimer clock;
        clock.start();
        m_office = std::make_unique<HeadOffice>(path);
        QString error;
        if (!m_office->open(&error)) throw SetupFailure{QStringLiteral("cannot open %1: %2").arg(path, error)};
        m_office->seedDemo();
        try {
            fillContracts(m_office->store(), contracts);
        } catch (const StoreError& e) {
            throw SetupFailure{QStringLiteral("cannot store the contracts: ") + e.message};
        }
        const qint64 stored =
            m_office->store()
                .scalar(QStringLiteral("SELECT COUNT(*) FROM contracts c JOIN members m ON m.id = c.member_id"
                                       " WHERE m.site = ? AND m.userid = ?"),
                        {kSite, kLogin})
                .toLongLong();
        if (stored != contracts)
            throw SetupFailure{QStringLiteral("%1 contracts stored, %2 wanted").arg(stored).arg(contracts)};
        if (m_office->listen() == 0) throw SetupFailure{QStringLiteral("the head office cannot listen")};
        m_nam.setProxy(QNetworkProxy::NoProxy);
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(kPassword.toUtf8(), QCryptographicHash::Md5).toHex());
        const Answer login = command(QStringLiteral("kadenkanri8.cgi"), QStringLiteral("subpcheck"),
                                     {{"sdata", digest}, {"ango", kAngo}, {"idwa", kLogin}});
        if (login.map.value(QStringLiteral("passok")) != QLatin1String("1"))
            throw SetupFailure{QStringLiteral("the demo member cannot log in: ") + login.text};
        m_setupSeconds = clock.elapsed() / 1000.0;
    }

    qint64 contracts() const { return m_contracts; }
    double setupSeconds() const { return m_setupSeconds; }

    // dameda=0&command=C&<fields>&end=end, as the client sends it; *ms gets the round trip.
    Answer command(const QString& script, const QString& command, const Fields& fields, double* ms = nullptr) {
        Fields all{{"dameda", "0"}, {"command", command}};
        all += fields;
        all.append(qMakePair(QStringLiteral("end"), QStringLiteral("end")));
        QByteArray body;
        for (const auto& f : all) {
            if (!body.isEmpty()) body += '&';
            body += f.first.toUtf8().toPercentEncoding() + '=' + f.second.toUtf8().toPercentEncoding();
        }
        QNetworkRequest request(
            QUrl(m_office->baseAddress() + QStringLiteral("kaden/%1/%2").arg(kSite, script)));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/x-www-form-urlencoded; charset=UTF-8"));

        // The server answers on this thread: the reply is awaited in an event loop.
        QElapsedTimer clock;
        clock.start();
        QNetworkReply* reply = m_nam.post(request, body);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(kReplyTimeoutMs, &loop, &QEventLoop::quit);
        if (!reply->isFinished()) loop.exec();
        const QByteArray data = reply->isFinished() ? reply->readAll() : QByteArray();
        if (ms) *ms = clock.nsecsElapsed() / 1e6;

        Answer a;
        if (!reply->isFinished()) {
            reply->abort();
            a.text = QStringLiteral("no reply within %1 s").arg(kReplyTimeoutMs / 1000);
        } else {
            a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            a.text = QString::fromUtf8(data);
            for (const QString& piece : a.text.split(QLatin1Char('&'))) {
                const qsizetype eq = piece.indexOf(QLatin1Char('='));
                if (eq > 0) a.map.insert(piece.left(eq), piece.mid(eq + 1));
            }
            a.ok = a.status == 200 && !a.map.contains(QStringLiteral("error"));
        }
        reply->deleteLater();
        return a;
    }

private:

    qint64 m_contracts;
    double m_setupSeconds = 0;
    std::unique_ptr<HeadOffice> m_office;
    QNetworkAccessManager m_nam;
};

// ---------------------------------------------------------------------------
// The requests: the list screen's six searches, each with a word of the
// shortest length the client accepts for it (the slowest path for the short
// ones), the year list and the counts.

struct Request {
    QString label;
    QString command;
    Fields fields;
    QString matchKey; // the reply field that says how many contracts matched
};

QList<Request> requests() {
    const QString year = QString::number(QDate::currentDate().year());
    const QString imanen = QString::number(QDate::currentDate().year() / 10 * 10);
    // The list covers the decade before too in the first eight years of a decade.
    const QString maenen =
        QDate::currentDate().year() % 10 < 8 ? QString::number(imanen.toInt() - 10) : QString();
    auto listFields = [&](const QString& dorewo, const QString& word) {
        return Fields{{"ango", kAngo},         {"idnowa", kLogin},   {"mainkankaku", "60"},
                      {"mainbase", "0"},       {"kensakugowa", word}, {"dorewo", dorewo},
                      {"imanen", imanen},      {"tannen", year},     {"maenen", maenen}};
    };
    auto search = [&](const QString& dorewo, const QString& word) {
        return Request{QStringLiteral("search %1 \"%2\"").arg(dorewo, word), QStringLiteral("rirekikensakuyomu"),
                       listFields(dorewo, word), QStringLiteral("maintotal")};
    };
    return {
        search(QStringLiteral("yobia"), QStringLiteral("0012")), // warranty number, 4 characters
        search(QStringLiteral("tname"), QStringLiteral("山")),   // name, 1 character
        search(QStringLiteral("fkana"), QStringLiteral("やま")), // reading, 2 characters
        search(QStringLiteral("denwa"), QStringLiteral("5678")), // telephone, 4 characters
        search(QStringLiteral("yubin"), QStringLiteral("1500")), // postal code, 4 characters
        search(QStringLiteral("hinme"), QStringLiteral("冷蔵")), // product, 2 characters
        Request{QStringLiteral("year list %1").arg(year), QStringLiteral("rirekiyomu"),
                listFields(QString(), QString()), QStringLiteral("maintotal")},
        Request{QStringLiteral("counts"), QStringLiteral("kazuyomu"),
                Fields{{"ango", kAngo}, {"idnowa", kLogin}, {"tannen", year}, {"imanen", imanen},
                       {"maenen", maenen}},
                QStringLiteral("kensutotal")},
    };
}

const QString kListScript = QStringLiteral("kakidashix8.cgi");

struct Timing {
    double median = 0;
    double p95 = 0;
    QString matches;
};

double median(QList<double> v) {
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2;
}

double p95(QList<double> v) {
    // Nearest rank: the smallest time that at least 95% of the runs did not exceed.
    std::sort(v.begin(), v.end());
    const qsizetype rank = qsizetype(std::ceil(0.95 * double(v.size())));
    return v.at(qBound<qsizetype>(1, rank, v.size()) - 1);
}

void out(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

QString pad(const QString& s, int width) {
    // Width in display columns: CJK characters take two.
    int w = 0;
    for (const QChar c : s)
        w += c.unicode() >= 0x1100 ? 2 : 1;
    return s + QString(qMax(0, width - w), QLatin1Char(' '));
}

QString ms(double v) {
    return QString::number(v, 'f', 2).rightJustified(12);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("bench-search"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Times the contract list commands on a large database against a small one."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("runs"), QStringLiteral("Timed runs of each request (default 20)."),
                                 QStringLiteral("[runs]"));
    const QCommandLineOption boundOption(QStringLiteral("bound"),
                                         QStringLiteral("Ratio every request must stay below (default 20)."),
                                         QStringLiteral("ratio"), QStringLiteral("20"));
    const QCommandLineOption largeOption(QStringLiteral("contracts"),
                                         QStringLiteral("Contracts in the large database (default 100000)."),
                                         QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption baseOption(QStringLiteral("baseline"),
                                        QStringLiteral("Contracts in the baseline database (default 1000)."),
                                        QStringLiteral("n"), QStringLiteral("1000"));
    parser.addOption(boundOption);
    parser.addOption(largeOption);
    parser.addOption(baseOption);
    parser.process(app);

    bool ok = true;
    int runs = 20;
    if (!parser.positionalArguments().isEmpty()) runs = parser.positionalArguments().first().toInt(&ok);
    if (!ok || runs < 1) {
        std::fprintf(stderr, "bench-search: runs must be a whole number above 0\n");
        return 1;
    }
    const double bound = parser.value(boundOption).toDouble(&ok);
    if (!ok || bound <= 0) {
        std::fprintf(stderr, "bench-search: --bound must be a number above 0\n");
        return 1;
    }
    bool okLarge = false, okBase = false;
    const qint64 largeCount = parser.value(largeOption).toLongLong(&okLarge);
    const qint64 baseCount = parser.value(baseOption).toLongLong(&okBase);
    if (!okLarge || !okBase || largeCount < 1 || baseCount < 1) {
        std::fprintf(stderr, "bench-search: contract counts must be whole numbers above 0\n");
        return 1;
    }

    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench-search: cannot make a temporary folder\n");
        return 1;
    }

    std::unique_ptr<Office> base, large;
    try {
        out(QStringLiteral("setting up %1 and %2 contracts for %3@%4 ...").arg(baseCount).arg(largeCount).arg(
            kLogin, kSite));
        base = std::make_unique<Office>(dir.filePath(QStringLiteral("baseline.sqlite")), baseCount);
        out(QStringLiteral("  baseline: %1 contracts in %2 s").arg(baseCount).arg(base->setupSeconds(), 0, 'f', 1));
        large = std::make_unique<Office>(dir.filePath(QStringLiteral("large.sqlite")), largeCount);
        out(QStringLiteral("  large:    %1 contracts in %2 s").arg(largeCount).arg(large->setupSeconds(), 0, 'f', 1));
    } catch (const SetupFailure& f) {
        std::fprintf(stderr, "bench-search: setup failed: %s\n", qPrintable(f.message));
        return 1;
    }

    const QList<Request> all = requests();
    QList<Timing> baseTimes, largeTimes;
    for (const Request& r : all) {
        QList<double> b, l;
        Timing tb, tl;
        // One untimed round each first: statements prepared, pages cached.
        for (Office* o : {base.get(), large.get()}) {
            const Answer a = o->command(kListScript, r.command, r.fields);
            if (!a.ok) {
                std::fprintf(stderr, "bench-search: %s refused on %lld contracts: %s\n", qPrintable(r.label),
                             o->contracts(), qPrintable(a.text.left(300)));
                return 1;
            }
            (o == base.get() ? tb : tl).matches = a.map.value(r.matchKey);
        }
        // The two offices take turns, so drift in the machine's speed touches both alike.
        for (int i = 0; i < runs; ++i) {
            for (Office* o : {base.get(), large.get()}) {
                double t = 0;
                const Answer a = o->command(kListScript, r.command, r.fields, &t);
                if (!a.ok) {
                    std::fprintf(stderr, "bench-search: %s failed on %lld contracts: %s\n", qPrintable(r.label),
                                 o->contracts(), qPrintable(a.text.left(300)));
                    return 1;
                }
                (o == base.get() ? b : l).append(t);
            }
        }
        tb.median = median(b);
        tb.p95 = p95(b);
        tl.median = median(l);
        tl.p95 = p95(l);
        baseTimes << tb;
        largeTimes << tl;
    }

    const QString bName = QString::number(baseCount), lName = QString::number(largeCount);
    out(QString());
    out(QStringLiteral("%1 timed runs per request, milliseconds from post to reply").arg(runs));
    out(pad(QStringLiteral("request"), 26) + pad(QStringLiteral("matches"), 16) +
        QStringLiteral("%1%2%3%4%5")
            .arg(QString(bName + QStringLiteral(" med")).rightJustified(12),
                 QString(bName + QStringLiteral(" p95")).rightJustified(12),
                 QString(lName + QStringLiteral(" med")).rightJustified(12),
                 QString(lName + QStringLiteral(" p95")).rightJustified(12), QStringLiteral("ratio").rightJustified(8)));
    QStringList over;
    double worst = 0;
    for (int i = 0; i < all.size(); ++i) {
        const Timing& b = baseTimes.at(i);
        const Timing& l = largeTimes.at(i);
        const double ratio = b.median > 0 ? l.median / b.median : 0;
        worst = qMax(worst, ratio);
        if (!(ratio < bound)) over << all.at(i).label;
        out(pad(all.at(i).label, 26) + pad(b.matches + QLatin1Char('/') + l.matches, 16) + ms(b.median) + ms(b.p95) +
            ms(l.median) + ms(l.p95) + QString::number(ratio, 'f', 1).rightJustified(8));
    }
    out(QString());
    if (over.isEmpty())
        out(QStringLiteral("PASS: every ratio is below %1 (largest %2)").arg(bound).arg(worst, 0, 'f', 1));
    else
        out(QStringLiteral("FAIL: %1 of %2 ratios are not below %3 (largest %4): %5")
                .arg(over.size())
                .arg(all.size())
                .arg(bound)
                .arg(worst, 0, 'f', 1)
                .arg(over.join(QStringLiteral(", "))));
    return 0;
}

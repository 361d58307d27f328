// bench-search: the contract list's searches and block reads, timed on the
// server side at a site of 1,000 contracts and at a site of a million.
//
// Two generated sites (SiteFill.h), each in its own database: a small one (one
// member holding all its 1,000 contracts) and a large one (1,000,000 contracts
// across 2,000 members, one of which holds 100,000). Each request is handed to
// the head office's router in this process, as the HTTP front end hands it
// over, and timed from there to the finished reply: the server-side time of the
// request, without the network. The sites take turns request by request.
//
// For every request: the matches on each site, min / median / max in
// milliseconds on each, and the ratio of the medians (large / small). Then, on
// the large site, each search's second block (mainbase 60, the "next" that
// crosses into it) against its first block.
//
// Usage: bench-search [--runs R] [--dir D] [--contracts N] [--members M] [--large L] [--small N] [--only TEXT]
//                     [--later B]
// --only times only the requests whose label contains TEXT (for profiling one).
// --later times a block further on instead of the second: the one at mainbase B.
// --dir keeps the generated databases there and reuses them on the next run.
#include "HeadOffice.h"
#include "HttpFrontend.h"
#include "ReceivedRequest.h"
#include "Router.h"
#include "SiteFill.h"
#include "Store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const QString kSite = QStringLiteral("ookisa");
const QString kList = QStringLiteral("kakidashix8.cgi");
using Fields = QList<QPair<QString, QString>>;

struct SetupFailure {
    QString message;
};

void out(const QString& line) {
    std::fputs(qPrintable(line + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

// One site: its database, a router over it, and the large member's session.
class Site {
public:
    Site(const QString& path, const sitefill::Shape& shape) : m_shape(shape) {
        m_office = std::make_unique<HeadOffice>(path);
        QString error;
        if (!m_office->open(&error)) throw SetupFailure{QStringLiteral("cannot open %1: %2").arg(path, error)};
        if (!sitefill::exists(m_office->store(), kSite)) {
            QElapsedTimer clock;
            clock.start();
            try {
                sitefill::fill(m_office->store(), kSite, shape, [&](qint64 n) {
                    std::fprintf(stderr, "\r  %lld contracts, %.0f s", n, clock.elapsed() / 1000.0);
                });
            } catch (const StoreError& e) {
                throw SetupFailure{QStringLiteral("cannot fill %1: %2").arg(path, e.message)};
            }
            std::fprintf(stderr, "\n");
            m_filledSeconds = clock.elapsed() / 1000.0;
        }
        m_router = std::make_unique<Router>(m_office->store(), QString());
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(sitefill::password.toUtf8(), QCryptographicHash::Md5).toHex());
        HttpAnswer a = post(QStringLiteral("kadenkanri8.cgi"), QStringLiteral("subpcheck"),
                            {{"sdata", digest}, {"ango", sitefill::angoValue}, {"idwa", sitefill::largeLogin}});
        // The client cookie and the session the login opened: both are sent back.
        for (const auto& h : a.headers)
            if (h.first == "Set-Cookie")
                m_cookie += (m_cookie.isEmpty() ? "" : "; ") + h.second.left(h.second.indexOf(';'));
        if (!a.body.contains("passok=1")) throw SetupFailure{QStringLiteral("the large member cannot log in")};
    }

    double filledSeconds() const { return m_filledSeconds; }
    const sitefill::Shape& shape() const { return m_shape; }

    // dameda=0&command=C&<fields>&end=end, as the client sends it; *ms gets the
    // time the router took.
    HttpAnswer post(const QString& script, const QString& command, const Fields& fields, double* ms = nullptr) {
        HttpCall call;
        call.method = "POST";
        call.path = QStringLiteral("/kaden/%1/%2").arg(kSite, script);
        Fields all{{"dameda", "0"}, {"command", command}};
        all += fields;
        all.append(qMakePair(QStringLiteral("end"), QStringLiteral("end")));
        for (const auto& f : all) {
            if (!call.body.isEmpty()) call.body += '&';
            call.body += f.first.toUtf8().toPercentEncoding() + '=' + f.second.toUtf8().toPercentEncoding();
        }
        call.headers.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=UTF-8")));
        if (!m_cookie.isEmpty()) call.headers.append(qMakePair(QByteArray("Cookie"), m_cookie));
        ReceivedRequest record;
        QElapsedTimer clock;
        clock.start();
        HttpAnswer a = m_router->handle(call, &record);
        if (ms) *ms = clock.nsecsElapsed() / 1e6;
        return a;
    }

private:
    sitefill::Shape m_shape;
    double m_filledSeconds = 0;
    std::unique_ptr<HeadOffice> m_office;
    std::unique_ptr<Router> m_router;
    QByteArray m_cookie;
};

struct Request {
    QString label;
    QString command;
    QString dorewo;
    QString word;
};

QString valueOf(const QByteArray& body, const QString& key) {
    for (const QString& piece : QString::fromUtf8(body).split(QLatin1Char('&')))
        if (piece.startsWith(key + QLatin1Char('='))) return piece.mid(key.size() + 1);
    return {};
}

Fields listFields(const Request& r, int base) {
    const int year = QDate::currentDate().year();
    const int imanen = year / 10 * 10;
    // In the first eight years of a decade the list covers the decade before too.
    const QString maenen = year % 10 < 8 ? QString::number(imanen - 10) : QString();
    if (r.command == QLatin1String("subkakunintotal"))
        return {{"ango", sitefill::angoValue}, {"userid", sitefill::largeLogin}};
    if (r.command == QLatin1String("kazuyomu"))
        return {{"ango", sitefill::angoValue}, {"idnowa", sitefill::largeLogin}, {"tannen", QString::number(year)},
                {"imanen", QString::number(imanen)}, {"maenen", maenen}};
    return {{"ango", sitefill::angoValue}, {"idnowa", sitefill::largeLogin},  {"mainkankaku", "60"},
            {"mainbase", QString::number(base)}, {"kensakugowa", r.word}, {"dorewo", r.dorewo},
            {"imanen", QString::number(imanen)}, {"tannen", QString::number(year)}, {"maenen", maenen}};
}

struct Figures {
    double min = 0, median = 0, max = 0;
};

Figures figures(QList<double> v) {
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return {v.first(), n % 2 ? v.at(n / 2) : (v.at(n / 2 - 1) + v.at(n / 2)) / 2, v.last()};
}

QString pad(const QString& s, int width) {
    int w = 0; // display columns: CJK characters take two
    for (const QChar c : s)
        w += c.unicode() >= 0x1100 && !c.isLowSurrogate() ? 2 : 1;
    return s + QString(qMax(0, width - w), QLatin1Char(' '));
}

QString three(const Figures& f) {
    return QStringLiteral("%1 / %2 / %3")
        .arg(f.min, 0, 'f', 2)
        .arg(f.median, 0, 'f', 2)
        .arg(f.max, 0, 'f', 2)
        .rightJustified(22);
}

// Times `r` at `base` on each site in turn; returns the timings per site.
QList<QList<double>> timeOn(const QList<Site*>& sites, const Request& r, int base, int runs, QStringList* matches) {
    QList<QList<double>> t(sites.size());
    for (int s = 0; s < sites.size(); ++s) {
        const HttpAnswer a = sites.at(s)->post(kList, r.command, listFields(r, base)); // untimed: warm
        if (a.status != 200 || a.body.contains("error="))
            throw SetupFailure{r.label + QStringLiteral(" refused: ") + QString::fromUtf8(a.body.left(200))};
        if (matches)
            *matches << valueOf(a.body, r.command == QLatin1String("kazuyomu")          ? QStringLiteral("kensutotal")
                                        : r.command == QLatin1String("subkakunintotal") ? QStringLiteral("htotal")
                                                                                        : QStringLiteral("maintotal"));
    }
    for (int i = 0; i < runs; ++i)
        for (int s = 0; s < sites.size(); ++s) {
            double ms = 0;
            sites.at(s)->post(kList, r.command, listFields(r, base), &ms);
            t[s].append(ms);
        }
    return t;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Server-side time of the list commands at 1k and 1M contracts."));
    p.addHelpOption();
    const QCommandLineOption runsOpt(QStringLiteral("runs"), QStringLiteral("Timed runs per request (default 30)."),
                                     QStringLiteral("n"), QStringLiteral("30"));
    const QCommandLineOption dirOpt(QStringLiteral("dir"),
                                    QStringLiteral("Keep the databases in this folder and reuse them."),
                                    QStringLiteral("path"));
    const QCommandLineOption contractsOpt(QStringLiteral("contracts"),
                                          QStringLiteral("Contracts of the large site (default 1000000)."),
                                          QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption membersOpt(QStringLiteral("members"),
                                        QStringLiteral("Members of the large site (default 2000)."),
                                        QStringLiteral("n"), QStringLiteral("2000"));
    const QCommandLineOption largeOpt(QStringLiteral("large"),
                                      QStringLiteral("Contracts of its large member (default 100000)."),
                                      QStringLiteral("n"), QStringLiteral("100000"));
    const QCommandLineOption smallOpt(QStringLiteral("small"),
                                      QStringLiteral("Contracts of the small site, all one member's (default 1000)."),
                                      QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption onlyOpt(QStringLiteral("only"),
                                     QStringLiteral("Only the requests whose label contains this text."),
                                     QStringLiteral("text"));
    const QCommandLineOption laterOpt(QStringLiteral("later"),
                                      QStringLiteral("Time the block at this mainbase against the first (default 60)."),
                                      QStringLiteral("base"), QStringLiteral("60"));
    p.addOptions({runsOpt, dirOpt, contractsOpt, membersOpt, largeOpt, smallOpt, onlyOpt, laterOpt});
    p.process(app);

    const int runs = qMax(1, p.value(runsOpt).toInt());
    const int later = qMax(1, p.value(laterOpt).toInt());
    sitefill::Shape big{p.value(contractsOpt).toLongLong(), p.value(membersOpt).toInt(),
                        p.value(largeOpt).toLongLong()};
    const qint64 smallCount = p.value(smallOpt).toLongLong();
    sitefill::Shape small{smallCount, 1, smallCount};
    if (big.contracts < 1 || big.members < 1 || big.large < 1 || small.contracts < 1) {
        std::fprintf(stderr, "bench-search: sizes must be whole numbers above 0\n");
        return 1;
    }
    QTemporaryDir temp;
    const QString dir = p.isSet(dirOpt) ? p.value(dirOpt) : temp.path();
    QDir().mkpath(dir);

    std::unique_ptr<Site> s1, s2;
    try {
        out(QStringLiteral("small site: %1 contracts, one member").arg(small.contracts));
        s1 = std::make_unique<Site>(QStringLiteral("%1/site-%2.sqlite").arg(dir).arg(small.contracts), small);
        out(QStringLiteral("large site: %1 contracts, %2 members, %3 for the large member")
                .arg(big.contracts)
                .arg(big.members)
                .arg(big.large));
        s2 = std::make_unique<Site>(
            QStringLiteral("%1/site-%2-%3-%4.sqlite").arg(dir).arg(big.contracts).arg(big.members).arg(big.large),
            big);
        if (s2->filledSeconds() > 0) out(QStringLiteral("  generated in %1 s").arg(s2->filledSeconds(), 0, 'f', 0));
    } catch (const SetupFailure& f) {
        std::fprintf(stderr, "bench-search: %s\n", qPrintable(f.message));
        return 1;
    }

    // The six searches with the shortest word each accepts, then longer words
    // (three characters and more take the other index), the list of all
    // contracts and the counts.
    QList<Request> requests{
        {QStringLiteral("warranty no. \"0012\""), QStringLiteral("rirekikensakuyomu"), "yobia", "0012"},
        {QStringLiteral("name \"山\""), QStringLiteral("rirekikensakuyomu"), "tname", "山"},
        {QStringLiteral("reading \"やま\""), QStringLiteral("rirekikensakuyomu"), "fkana", "やま"},
        // Area code and the first digit: "5678" finds nothing at 1k.
        {QStringLiteral("phone \"0451\""), QStringLiteral("rirekikensakuyomu"), "denwa", "0451"},
        {QStringLiteral("postal \"1500\""), QStringLiteral("rirekikensakuyomu"), "yubin", "1500"},
        {QStringLiteral("product \"冷蔵\""), QStringLiteral("rirekikensakuyomu"), "hinme", "冷蔵"},
        {QStringLiteral("phone \"5678\""), QStringLiteral("rirekikensakuyomu"), "denwa", "5678"},
        {QStringLiteral("name \"山田\""), QStringLiteral("rirekikensakuyomu"), "tname", "山田"},
        {QStringLiteral("name \"山田　太郎\""), QStringLiteral("rirekikensakuyomu"), "tname", "山田　太郎"},
        {QStringLiteral("reading \"やまだ\""), QStringLiteral("rirekikensakuyomu"), "fkana", "やまだ"},
        {QStringLiteral("postal \"220-0011\""), QStringLiteral("rirekikensakuyomu"), "yubin", "220-0011"},
        {QStringLiteral("product \"冷蔵庫\""), QStringLiteral("rirekikensakuyomu"), "hinme", "冷蔵庫"},
        {QStringLiteral("all contracts"), QStringLiteral("rirekiyomu"), "", ""},
        {QStringLiteral("counts"), QStringLiteral("kazuyomu"), "", ""},
        {QStringLiteral("unconfirmed count"), QStringLiteral("subkakunintotal"), "", ""},
    };
    if (p.isSet(onlyOpt))
        requests.removeIf([&](const Request& r) { return !r.label.contains(p.value(onlyOpt)); });

    auto load = [] {
        QFile f(QStringLiteral("/proc/loadavg"));
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().split(' ').value(0)) : QStringLiteral("?");
    };
    out(QString());
    out(QStringLiteral("server-side ms (min / median / max over %1 interleaved runs), first block of 60; the ratio is "
                       "large / small site pair by pair (min / median / max); load average %2")
            .arg(runs)
            .arg(load()));
    out(pad(QStringLiteral("request"), 22) + pad(QStringLiteral("matches"), 15) +
        QStringLiteral("%1 contracts").arg(small.contracts).rightJustified(22) +
        QStringLiteral("%1 contracts").arg(big.contracts).rightJustified(22) +
        QStringLiteral("ratio").rightJustified(22));
    // Pair by pair: run i of the one against run i of the other.
    auto ratios = [](const QList<double>& top, const QList<double>& bottom) {
        QList<double> r;
        for (qsizetype i = 0; i < qMin(top.size(), bottom.size()); ++i)
            r << top.at(i) / bottom.at(i);
        return figures(r);
    };
    double worst = 0;
    QHash<QString, qint64> largeMatches;
    try {
        for (const Request& r : requests) {
            QStringList matches;
            const auto t = timeOn({s1.get(), s2.get()}, r, 0, runs, &matches);
            const Figures a = figures(t.at(0)), b = figures(t.at(1)), ratio = ratios(t.at(1), t.at(0));
            largeMatches.insert(r.label, matches.value(1).toLongLong());
            if (r.command.startsWith(QLatin1String("rireki"))) worst = qMax(worst, ratio.median);
            out(pad(r.label, 22) + pad(matches.join(QLatin1Char('/')), 15) + three(a) + three(b) + three(ratio));
        }
        out(QString());
        out(QStringLiteral("%1 contracts: the block at mainbase %2 and the last block of each list against the "
                           "first, in turn on the one site; load average %3")
                .arg(big.contracts)
                .arg(later)
                .arg(load()));
        out(pad(QStringLiteral("request"), 22) + QStringLiteral("first block").rightJustified(22) +
            QStringLiteral("at %1").arg(later).rightJustified(22) + QStringLiteral("ratio").rightJustified(22) +
            QStringLiteral("last block").rightJustified(30) + QStringLiteral("ratio").rightJustified(22));
        double worstCrossing = 0, worstLast = 0;
        for (const Request& r : requests) {
            if (!r.command.startsWith(QLatin1String("rireki"))) continue;
            const qint64 total = largeMatches.value(r.label);
            const int last = int(qMax<qint64>(0, (total - 1) / 60 * 60));
            QList<double> first, second, final;
            for (int i = 0; i < runs; ++i) {
                double ms = 0;
                s2->post(kList, r.command, listFields(r, 0), &ms);
                first << ms;
                s2->post(kList, r.command, listFields(r, later), &ms);
                second << ms;
                s2->post(kList, r.command, listFields(r, last), &ms);
                final << ms;
            }
            const Figures a = figures(first), b = figures(second), c = figures(final);
            const Figures rb = ratios(second, first), rc = ratios(final, first);
            worstCrossing = qMax(worstCrossing, rb.median);
            worstLast = qMax(worstLast, rc.median);
            out(pad(r.label, 22) + three(a) + three(b) + three(rb) +
                (QStringLiteral("(%1) ").arg(last) + three(c)).rightJustified(30) + three(rc));
        }
        out(QString());
        out(QStringLiteral("largest median ratio large/small site: %1; at mainbase %2: %3; last block: %4")
                .arg(worst, 0, 'f', 2)
                .arg(later)
                .arg(worstCrossing, 0, 'f', 2)
                .arg(worstLast, 0, 'f', 2));
    } catch (const SetupFailure& f) {
        std::fprintf(stderr, "bench-search: %s\n", qPrintable(f.message));
        return 1;
    }
    return 0;
}

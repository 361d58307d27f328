// bench-fill: fills a head office's database with a generated site, for running
// the stand-in (kaden-server --db PATH) or the benchmarks over a site of a given
// size and member mix.
//
// Usage: bench-fill --db PATH [--site S] [--contracts N] [--members M] [--large L]
#include "HeadOffice.h"
#include "SiteFill.h"
#include "Store.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

// Turns the command line into a sitefill::Shape, opens the database through HeadOffice and has
// sitefill::fill write the site into its store. The order matters: sizes are checked before the
// database is opened, and the site ID is looked up before the fill starts. A failure at one of
// these steps prints its reason to stderr and ends with exit code 1; a finished fill ends with 0.
int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Fills a database with a generated site."));
    p.addHelpOption();
    const QCommandLineOption db(QStringLiteral("db"), QStringLiteral("Database file."), QStringLiteral("path"));
    const QCommandLineOption site(QStringLiteral("site"), QStringLiteral("Site ID (default ookisa)."),
                                  QStringLiteral("id"), QStringLiteral("ookisa"));
    const QCommandLineOption contracts(QStringLiteral("contracts"), QStringLiteral("Contracts (default 1000000)."),
                                       QStringLiteral("n"), QStringLiteral("1000000"));
    const QCommandLineOption members(QStringLiteral("members"), QStringLiteral("Members (default 2000)."),
                                     QStringLiteral("m"), QStringLiteral("2000"));
    const QCommandLineOption large(QStringLiteral("large"),
                                   QStringLiteral("Contracts of the large member (default 100000)."),
                                   QStringLiteral("n"), QStringLiteral("100000"));
    p.addOptions({db, site, contracts, members, large});
    p.process(app);

    sitefill::Shape shape;
    // Text that is no number, or one too big for its type, converts to 0 and clears its flag. For
    // --large the flag is what counts: "abc" would otherwise pass the range check as 0.
    bool ok1 = false, ok2 = false, ok3 = false;
    shape.contracts = p.value(contracts).toLongLong(&ok1);
    shape.members = p.value(members).toInt(&ok2);
    shape.large = p.value(large).toLongLong(&ok3);
    if (!p.isSet(db) || !ok1 || !ok2 || !ok3 || shape.contracts < 1 || shape.members < 1 || shape.large < 0) {
        std::fprintf(stderr, "bench-fill: --db PATH and whole numbers above 0 are needed\n");
        return 1;
    }
    HeadOffice office(p.value(db));
    QString error;
    if (!office.open(&error)) {
        std::fprintf(stderr, "bench-fill: cannot open %s: %s\n", qPrintable(p.value(db)), qPrintable(error));
        return 1;
    }
    // An ID already in the database ends the run here, so a second run with the same --site adds
    // nothing to it.
    if (sitefill::exists(office.store(), p.value(site))) {
        std::fprintf(stderr, "bench-fill: site %s is there already\n", qPrintable(p.value(site)));
        return 1;
    }
    // Started after the open and the lookup, so the seconds shown cover the fill alone.
    QElapsedTimer clock;
    clock.start();
    try {
        sitefill::fill(office.store(), p.value(site), shape, [&](qint64 n) {
            // The carriage return redraws one progress line in place; the messages after it begin
            // with a newline to leave that line.
            std::fprintf(stderr, "\r%lld contracts, %.0f s", n, clock.elapsed() / 1000.0);
        });
    } catch (const StoreError& e) {
        std::fprintf(stderr, "\nbench-fill: %s\n", qPrintable(e.message));
        return 1;
    }
    // The counts are the sizes asked for, not read back from the database.
    std::fprintf(stderr, "\n%lld contracts across %d members (%lld for %s) in %.1f s\n", shape.contracts,
                 shape.members, shape.large, qPrintable(sitefill::largeLogin), clock.elapsed() / 1000.0);
    return 0;
}

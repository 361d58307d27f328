/*
 * Turns the command line into either one admin step on the database or a running server. The
 * database is opened and, if asked for, seeded first. Then the steps are tried in a fixed order,
 * and the first one set does its work and returns an exit code, so a later step on the same line
 * is not reached. With no step set, the port, limits and TLS files are checked and the event loop
 * starts. A StoreError thrown inside the try block ends in one handler, which prints it and
 * returns 1.
 */
#include "Admin.h"


#include "CommandContext.h"
#include "DemoSeed.h"
#include "HeadOffice.h"
#include "Members.h"
#include "Passwords.h"
#include "Sessions.h"
#include "RefundClaims.h"
#include "Store.h"
#include "ZipService.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QSqlQuery>
#include <QTextStream>
#include <pwd.h>
#include <unistd.h>

namespace admin {

namespace {

// One buffered stream for the whole run, built on first use. Text reaches the terminal when the
// stream is flushed, which Qt::endl does along with the line break.
QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}
QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

// Cuts at the first '=' only, so "a=b=c" gives key "a" and value "b=c", and "a=" gives an empty
// value. On false, key and value are left as they were.
bool splitPair(const QString& text, QString* key, QString* value) {
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    // Minus one means no '=' at all and 0 means nothing stands before it; both leave no key to
    // work with.
    if (eq <= 0) return false;
    *key = text.left(eq);
    *value = text.mid(eq + 1);
    return true;
}

// The caller must look at ok before using the result: "+abc" returns the current time with ok
// false, since the part that failed to parse counts as 0.
qint64 untilValue(const QString& text, bool* ok) {
    // "+3600" is relative to now, a plain number is seconds since the epoch.
    if (text.startsWith(QLatin1Char('+')))
        return QDateTime::currentSecsSinceEpoch() + text.mid(1).toLongLong(ok);
    return text.toLongLong(ok);
}

// Returns the exit code 1, so that a caller can report and leave in one statement.
int fail(const QString& message) {
    err() << "kaden-server: " << message << Qt::endl;
    return 1;
}

// One line of text for the terminal: line breaks and other control characters as spaces.
QString oneLine(QString text) {
    // The text was taken by value, so the caller's string keeps its line breaks. Each character is
    // replaced one for one: "a\r\nb" becomes "a", two spaces, "b".
    for (QChar& c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char(' ');
    return text;
}

// --approve ID, --reject ID (who decided and why kept with the application),
// or the list of pending applications and the latest decisions.
int refundStep(const Store& store, const QString& site, const QString& approveId, const QString& rejectId,
               const refundclaims::Decider& decider) {
    // An empty ID counts as not given, which is how --pending alone arrives here.
    if (approveId.isEmpty() && rejectId.isEmpty()) {
        const QList<refundclaims::Pending> list = refundclaims::pending(store, site);
        for (const refundclaims::Pending& a : list)
            out() << a.id << "  contract " << a.contract << "  " << a.member << "  " << a.applied << "  "
                  << a.customer << "  " << a.amount << " yen (remaining " << a.remaining << ")" << Qt::endl;
        out() << "kaden-server: " << list.size() << " pending" << Qt::endl;
        // Decided applications are asked for separately, 20 at most wanted, and printed below the
        // pending ones with the decider and reason made safe for a single line.
        const QList<refundclaims::Decided> done = refundclaims::decided(store, site, 20);
        for (const refundclaims::Decided& a : done)
            out() << a.id << "  contract " << a.contract << "  " << a.member << "  " << a.amount << " yen  " << a.state
                  << " " << QDateTime::fromSecsSinceEpoch(a.decided).toString(Qt::ISODate) << " by "
                  << (a.by.isEmpty() ? QStringLiteral("(not recorded)") : oneLine(a.by))
                  << (a.reason.isEmpty() ? QString() : QStringLiteral(": ") + oneLine(a.reason)) << Qt::endl;
        if (!done.isEmpty()) out() << "kaden-server: the latest " << done.size() << " decided" << Qt::endl;
        return 0;
    }
    // One flag picks the ID, the call and the wording below. With both IDs given, the approval is
    // the one carried out.
    const bool approving = !approveId.isEmpty();
    bool ok = false;
    const qint64 id = (approving ? approveId : rejectId).toLongLong(&ok);
    // Text that is no number fails through ok; 0 and negative numbers parse well and are caught by
    // the range check.
    if (!ok || id < 1) return fail(QStringLiteral("--approve and --reject want an application number"));
    // The name can be blank even without --by, when the running account has no entry in the user
    // database.
    if (decider.by.trimmed().isEmpty()) return fail(QStringLiteral("--approve and --reject want --by NAME"));
    // An approval may go without a reason, a rejection may not; a reason of spaces only counts as
    // none.
    if (!approving && decider.reason.trimmed().isEmpty()) return fail(QStringLiteral("--reject wants --reason TEXT"));
    try {
        // The decision is handed out through the transaction's return value. The lambda prints
        // nothing, because a transaction that turns writer can run its body again, and a success
        // line must not appear before the commit.
        const refundclaims::Decision d = store.transaction([&] {
            return approving ? refundclaims::approve(store, site, id, decider)
                             : refundclaims::reject(store, site, id, decider);
        });
        out() << "kaden-server: application " << id << (approving ? " approved" : " rejected")
              << "; contract " << d.contract << " has " << d.yobif << " refunds, " << d.yobih
              << " yen refunded" << Qt::endl;
        return 0;
    } catch (const Refusal& r) {
        // A Refusal has to be caught here, since run() handles StoreError only. A StoreError
        // passes through to that handler.
        return fail(QStringLiteral("application %1: %2").arg(id).arg(r.reason));
    }
}

} // namespace

// Returns the process exit code. The caller must have created the QCoreApplication already,
// because the event loop at the end belongs to it.
int run(const QStringList& arguments) {
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Stand-in head-office server of the warranty member client."));
    p.addHelpOption();
    // Options with a default return it from value() even when absent, so code that must know
    // whether the user gave one asks isSet().
    const QCommandLineOption port("port", "Port to listen on (0 picks a free one).", "PORT", "8080");
    const QCommandLineOption host("host", "Address to listen on.", "ADDRESS", "127.0.0.1");
    const QCommandLineOption db("db", "Database: an SQLite file, or postgresql://USER@HOST:PORT/NAME.", "FILE",
                                "kaden-server.sqlite");
    const QCommandLineOption seedDemo("seed-demo", "Create the demo site when it is missing.");
    const QCommandLineOption site("site", "Site the admin step works on.", "SITE", demo::site);
    const QCommandLineOption set("set", "Change one site setting and exit.", "KEY=VALUE");
    const QCommandLineOption get("get", "Print one site setting and exit.", "KEY");
    const QCommandLineOption listSettings("list-settings", "Print the site's settings and exit.");
    const QCommandLineOption addMember("add-member", "Add a member with this login ID and exit.", "LOGIN");
    const QCommandLineOption member("member", "Change the member with this login ID and exit.", "LOGIN");
    const QCommandLineOption password("password", "Password for --add-member or --member.", "PASSWORD");
    const QCommandLineOption number("number", "Member number for --add-member.", "NUMBER");
    const QCommandLineOption name("name", "Member name for --add-member.", "NAME");
    const QCommandLineOption hint("hint", "Password hint for --add-member.", "HINT");
    const QCommandLineOption field("field", "Member record field for --add-member or --member.", "KEY=VALUE");
    const QCommandLineOption message("message", "Post head-office message 1 or 2 and exit.", "SLOT");
    const QCommandLineOption html("html", "Message text (simple HTML) for --message.", "TEXT");
    // The default is 24 * 3600 seconds, so a message posted without --until ends one day from now.
    const QCommandLineOption until("until", "End time of --message: seconds since the epoch, or +SECONDS.",
                                   "TIME", "+86400");
    const QCommandLineOption clearMessage("clear-message", "Remove head-office message 1 or 2 and exit.",
                                          "SLOT");
    const QCommandLineOption outbox("outbox", "Print the mails the server has kept and exit.");
    const QCommandLineOption workers("workers", "Request worker threads (0 picks from the cores).", "N", "0");
    const QCommandLineOption maxConnections("max-connections",
                                            "Open connections at most (0 picks from the file limit).", "N", "0");
    const QCommandLineOption idleTimeout("idle-timeout", "Seconds a quiet connection stays open.", "SECONDS",
                                         "30");
    const QCommandLineOption tlsCert("tls-cert", "Certificate (PEM) to serve HTTPS with; with --tls-key.", "FILE");
    const QCommandLineOption tlsKey("tls-key", "Private key (PEM) of --tls-cert.", "FILE");
    const QCommandLineOption importZip("import-zip",
                                       "Load the postal-code table from a package folder and exit.", "DIR");
    p.addOptions({port,         host,      db,     seedDemo, site,         set,    get,
                  listSettings, addMember, member, password, number,       name,   hint,
                  field,        message,   html,   until,    clearMessage, outbox, importZip,
                  workers,      maxConnections, idleTimeout, tlsCert, tlsKey});
    const QCommandLineOption approve("approve", "Approve the pending refund application ID and exit.", "ID");
    const QCommandLineOption reject("reject", "Reject the pending refund application ID and exit.", "ID");
    const QCommandLineOption pendingList(
        "pending", "Print the site's pending refund applications and the latest decisions, and exit.");
    const QCommandLineOption by("by", "Who decides, for --approve and --reject (by default the account running this).",
                                "NAME");
    const QCommandLineOption reason("reason", "Why, for --approve and --reject (--reject needs one).", "TEXT");
    p.addOptions({approve, reject, pendingList, by, reason});
    const QCommandLineOption commitGroup(
        "commit-group",
        "SQLite: stores waiting for the disk committed together, at most (0: each worker commits its own).", "N",
        "64");
    p.addOptions({commitGroup});
    const QCommandLineOption backupTo("backup", "SQLite: write a backup of the database to FILE and exit.", "FILE");
    const QCommandLineOption restoreFrom(
        "restore", "SQLite: replace the database by the backup in FILE and exit (stop the servers first).", "FILE");
    p.addOptions({backupTo, restoreFrom});
    // Ends the process itself for --help and for unknown options, so a mistyped option stops here,
    // before the database is opened. Every option has to be added to the parser above this call.
    p.process(arguments);

    const QString dbPath = p.value(db);
    const QString siteName = p.value(site);
    HeadOffice office(dbPath);
    bool groupOk = false;
    const int group = p.value(commitGroup).toInt(&groupOk);
    // Checked before open(), so a bad value is refused without opening the database. The group
    // size is also handed to the store ahead of opening.
    if (!groupOk || group < 0) return fail(QStringLiteral("--commit-group wants a number of 0 or more"));
    office.store().setCommitGroup(group);
    QString error;
    if (!office.open(&error)) return fail(QStringLiteral("cannot open %1: %2").arg(dbPath, error));
    // The store belongs to office, which is a local of this function and lives until the event
    // loop has ended.
    Store& store = office.store();
    // Seeding does not end the run: the same command line can go on to an admin step or to
    // serving, and a step on the demo site then finds it.
    if (p.isSet(seedDemo)) office.seedDemo();

    // Backup and restore report failure through their return value and the error text, not by an
    // exception. They work on the whole database, so no site is checked.
    if (p.isSet(backupTo)) {
        if (!store.backup(p.value(backupTo), &error)) return fail(QStringLiteral("backup failed: %1").arg(error));
        out() << "kaden-server: backup written to " << p.value(backupTo) << Qt::endl;
        return 0;
    }
    if (p.isSet(restoreFrom)) {
        if (!store.restore(p.value(restoreFrom), &error)) return fail(QStringLiteral("restore failed: %1").arg(error));
        out() << "kaden-server: " << dbPath << " restored from " << p.value(restoreFrom) << Qt::endl;
        return 0;
    }
    try {
        if (p.isSet(importZip)) {
            // A negative count means failure, with the cause in error; 0 is still a success and is
            // reported as such.
            const qint64 n = zipdata::importFrom(store, p.value(importZip), &error);
            if (n < 0) return fail(error);
            out() << "kaden-server: " << n << " postal codes loaded" << Qt::endl;
            return 0;
        }
        // The steps that depend on a site. Import and outbox are left out because they are not
        // tied to one, and the refund steps make their own check further down.
        const bool siteStep = p.isSet(set) || p.isSet(get) || p.isSet(listSettings) || p.isSet(addMember) ||
                              p.isSet(member) || p.isSet(message) || p.isSet(clearMessage);
        // --add-member and --set are let through because they create a missing site with
        // ensureSite. For the others a mistyped site name is refused here.
        if (siteStep && !p.isSet(addMember) && !p.isSet(set) && !store.siteExists(siteName))
            return fail(QStringLiteral("no site %1").arg(siteName));

        if (p.isSet(set)) {
            // All pairs share one transaction: if the third of three is malformed, the throw
            // leaves before the commit and the first two are not kept.
            store.transaction([&] {
                store.ensureSite(siteName);
                // The pairs come in command-line order, so for a key given twice the later value
                // is written last.
                for (const QString& pair : p.values(set)) {
                    QString key, value;
                    if (!splitPair(pair, &key, &value))
                        throw StoreError{QStringLiteral("--set wants KEY=VALUE, got %1").arg(pair)};
                    store.setSetting(siteName, key, value);
                }
            });
            return 0;
        }
        if (p.isSet(get)) {
            out() << store.setting(siteName, p.value(get)) << Qt::endl;
            return 0;
        }
        if (p.isSet(listSettings)) {
            for (const auto& kv : store.settings(siteName))
                out() << kv.first << '=' << kv.second << Qt::endl;
            return 0;
        }
        // Adding and changing share this branch so that --field works for both. With both options
        // set, the member is added and --member is not looked at.
        if (p.isSet(addMember) || p.isSet(member)) {
            store.transaction([&] {
                // Filled by either path below, then used by the field loop to say whose record it
                // changes.
                qint64 id = 0;
                if (p.isSet(addMember)) {
                    // The hint is optional and is stored empty when left out.
                    if (!p.isSet(password) || !p.isSet(number) || !p.isSet(name))
                        throw StoreError{
                            QStringLiteral("--add-member needs --password, --number and --name")};
                    store.ensureSite(siteName);
                    // The values go by position, all as strings, so two of them swapped would
                    // still compile. Keep them in the order number, login, password, name, hint.
                    id = members::create(store, siteName,
                                         {p.value(number),
                                          p.value(addMember),
                                          p.value(password),
                                          p.value(name),
                                          p.value(hint),
                                          {}});
                } else {
                    // An ID of 0 stands for no such login, and throwing ends the step before
                    // anything is written.
                    id = members::idByLogin(store, siteName, p.value(member));
                    if (id == 0) throw StoreError{QStringLiteral("no member %1").arg(p.value(member))};
                    // Only an existing member gets here; for a new one the password went into
                    // create(). The digest and the clean-up below are in one transaction, so a new
                    // password is not committed with the old sessions left in place.
                    if (p.isSet(password)) {
                        // Whoever held the old password is shut out: every session ends.
                        members::setDigest(store, id, passwords::clientDigest(p.value(password)));
                        // The empty string names no session to spare.
                        sessions::endOthers(store, id, QString());
                        members::forgetRememberedLogins(store, id);
                        store.exec(QStringLiteral("DELETE FROM known_clients WHERE member_id = ?"), {id});
                    }
                }
                // Runs after the member exists, in the same transaction: --add-member with one
                // unknown field adds nobody. A pair without '=' gets the same message as an
                // unknown key.
                for (const QString& pair : p.values(field)) {
                    QString key, value;
                    if (!splitPair(pair, &key, &value) || !members::setField(store, id, key, value))
                        throw StoreError{QStringLiteral("unknown member field in %1").arg(pair)};
                }
            });
            return 0;
        }
        if (p.isSet(message)) {
            // No ok flag is needed here: text that is no number gives 0, which the slot check
            // refuses.
            const int slot = p.value(message).toInt();
            bool ok = false;
            const qint64 end = untilValue(p.value(until), &ok);
            if ((slot != 1 && slot != 2) || !ok)
                return fail(QStringLiteral("--message wants 1 or 2 and --until a number"));
            if (!office.setMessage(siteName, slot, p.value(html), end))
                return fail(QStringLiteral("cannot store the message"));
            return 0;
        }
        if (p.isSet(clearMessage)) {
            // Clearing a slot that holds no message deletes no rows and still succeeds.
            store.transaction([&] {
                store.exec(QStringLiteral("DELETE FROM messages WHERE site = ? AND slot = ?"),
                           {siteName, p.value(clearMessage).toInt()});
            });
            return 0;
        }
        // The decision options win over --pending, since refundStep lists only when both IDs are
        // empty.
        if (p.isSet(approve) || p.isSet(reject) || p.isSet(pendingList)) {
            if (!store.siteExists(siteName)) return fail(QStringLiteral("no site %1").arg(siteName));
            refundclaims::Decider decider{p.value(by), p.value(reason)};
            // The effective user is recorded, so a step run through sudo carries the account it
            // was raised to. getpwuid returns null for a user without an entry; the name then
            // stays empty, which refuses a decision but still allows the list.
            if (!p.isSet(by)) {
                // The account that runs the step, when no name is given.
                const passwd* account = getpwuid(geteuid());
                decider.by = account ? QString::fromLocal8Bit(account->pw_name) : QString();
            }
            return refundStep(store, siteName, p.isSet(approve) ? p.value(approve) : QString(),
                              p.isSet(reject) ? p.value(reject) : QString(), decider);
        }
        // Prints the mails of all sites, oldest entry first, since the query has no site filter.
        if (p.isSet(outbox)) {
            Store::Rows q = store.exec(
                QStringLiteral("SELECT received, mailto, subject, message FROM outbox ORDER BY id"));
            while (q.next())
                out() << QDateTime::fromSecsSinceEpoch(q.value(0).toLongLong()).toString(Qt::ISODate) << "  "
                      << q.value(1).toString() << "  " << q.value(2).toString() << "\n"
                      << q.value(3).toString() << "\n\n";
            // The loop ends its lines with "\n", which does not flush, so the whole listing is
            // pushed out once here.
            out().flush();
            return 0;
        }
    } catch (const StoreError& e) {
        return fail(e.message);
    }

    // Reached only when no admin step was set; from here on the run is about serving.
    bool ok = false;
    const uint portNumber = p.value(port).toUInt(&ok);
    const QHostAddress address(p.value(host));
    // The upper limit matters because the port is narrowed to 16 bits below: 65536 would turn into
    // 0 and pick a free port. The host must be a literal IP address, as a name such as "localhost"
    // gives a null address.
    if (!ok || portNumber > 65535 || address.isNull()) return fail(QStringLiteral("bad --port or --host"));
    HttpLimits limits;
    bool okWorkers = false, okCap = false, okIdle = false;
    limits.workers = p.value(workers).toInt(&okWorkers);
    limits.maxConnections = p.value(maxConnections).toInt(&okCap);
    const int idleSeconds = p.value(idleTimeout).toInt(&okIdle);
    // Zero is allowed for workers and connections, where it means an automatic choice, but not for
    // the idle time, which must be at least one second.
    if (!okWorkers || !okCap || !okIdle || limits.workers < 0 || limits.workers > 256 || limits.maxConnections < 0 ||
        idleSeconds < 1)
        return fail(QStringLiteral("bad --workers, --max-connections or --idle-timeout"));
    limits.idleMs = idleSeconds * 1000;
    // True when exactly one of the two is given; neither is fine and leaves TLS off.
    if (p.isSet(tlsCert) != p.isSet(tlsKey)) return fail(QStringLiteral("--tls-cert and --tls-key go together"));
    if (p.isSet(tlsCert)) {
        HttpTls tls;
        // Pairs each option with the member its file goes into, so both files get the same checks:
        // one that cannot be read, or is empty, stops the start.
        for (const auto& [option, into] : {std::pair{&tlsCert, &tls.certificate}, {&tlsKey, &tls.key}}) {
            QFile f(p.value(*option));
            if (!f.open(QIODevice::ReadOnly) || (*into = f.readAll()).isEmpty())
                return fail(QStringLiteral("cannot read %1").arg(p.value(*option)));
        }
        office.setTls(tls);
    }
    // Every connection holds a descriptor: as many as the system lets this process have.
    HttpFrontend::raiseFileLimit();
    // Set after the file limit was raised, so a connection cap of 0 is worked out from the raised
    // limit, and before listen() lets clients in.
    office.setLimits(limits);
    // A result of 0 means the server is not listening. Whether certificate and key match was not
    // checked when they were read, hence the hint in the message.
    if (office.listen(address, quint16(portNumber)) == 0)
        return fail(QStringLiteral("cannot listen on %1:%2%3")
                        .arg(p.value(host))
                        .arg(portNumber)
                        .arg(p.isSet(tlsCert) ? QStringLiteral(" (is the certificate and key a pair?)") : QString()));
    out() << "kaden-server listening on " << office.baseAddress() << Qt::endl;
    // Blocks until the application quits, and its exit code becomes that of the process.
    return QCoreApplication::exec();
}

} // namespace admin

#include "Schema.h"

#include "Records.h"
#include "SearchText.h"

#include <QMap>

namespace {

QString textColumns(const QStringList& fields, const QStringList& skip = {},
                    const QMap<QString, QString>& overrides = {}) {
    QStringList cols;
    for (const QString& f : fields)
        if (overrides.contains(f))
            cols << f + QLatin1Char(' ') + overrides.value(f);
        else if (!skip.contains(f))
            cols << QStringLiteral("%1 TEXT NOT NULL DEFAULT ''").arg(f);
    return cols.join(QStringLiteral(",\n  "));
}

QStringList v1() {
    return {
        "CREATE TABLE sites (site TEXT PRIMARY KEY)",
        "CREATE TABLE settings (site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
        " key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (site, key))",
        // The client is known by its cookie; one remembered login pair per client.
        "CREATE TABLE stored_logins (client TEXT PRIMARY KEY, tomarub TEXT NOT NULL, passb TEXT NOT NULL,"
        " updated INTEGER NOT NULL)",
        QStringLiteral("CREATE TABLE members (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
                       " userno TEXT NOT NULL, pass_salt BLOB NOT NULL, pass_key BLOB NOT NULL,"
                       " pass_rounds INTEGER NOT NULL,\n  %1,"
                       " UNIQUE (site, userno), UNIQUE (site, userid))")
            .arg(textColumns(records::memberFields(), {"uspass"})),
        // A login opens a session for the client: member-scoped commands are checked against it.
        "CREATE TABLE sessions (client TEXT NOT NULL, site TEXT NOT NULL, member_id INTEGER NOT NULL"
        " REFERENCES members(id) ON DELETE CASCADE, opened INTEGER NOT NULL, PRIMARY KEY (client, site))",
        "CREATE TABLE outbox (id INTEGER PRIMARY KEY AUTOINCREMENT, received INTEGER NOT NULL,"
        " client TEXT NOT NULL, onamae TEXT NOT NULL, mailto TEXT NOT NULL, email TEXT NOT NULL,"
        " subject TEXT NOT NULL, message TEXT NOT NULL, errormail TEXT NOT NULL)",
        "CREATE TABLE messages (site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
        " slot INTEGER NOT NULL CHECK (slot IN (1, 2)), html TEXT NOT NULL, until INTEGER NOT NULL,"
        " PRIMARY KEY (site, slot))",
        "CREATE TABLE branches (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE, name TEXT NOT NULL, UNIQUE (site, "
        "name))",
        "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE, name TEXT NOT NULL,"
        " five_year_limit INTEGER NOT NULL DEFAULT 0, UNIQUE (site, name))",
        "CREATE TABLE makers (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE, name TEXT NOT NULL, UNIQUE (site, "
        "name))",
        // What members did, as the log lines the client sends with its storing commands.
        "CREATE TABLE activity (id INTEGER PRIMARY KEY AUTOINCREMENT, site TEXT NOT NULL,"
        " member_id INTEGER, at INTEGER NOT NULL, command TEXT NOT NULL, text TEXT NOT NULL)",
    };
}

QStringList v2() {
    // y/m/d are the application date as numbers, for the decade, year and month filters;
    // n_* are the search forms of the searchable fields (SearchText).
    QStringList searchCols;
    for (const QString& f : records::searchableContractFields())
        searchCols << QStringLiteral("n_%1 TEXT NOT NULL DEFAULT ''").arg(f);
    QStringList ftsCols;
    QStringList newCols;
    for (const QString& f : records::searchableContractFields()) {
        ftsCols << QStringLiteral("n_%1").arg(f);
        newCols << QStringLiteral("new.n_%1").arg(f);
    }
    return {
        QStringLiteral(
            "CREATE TABLE contracts (id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
            " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
            " y INTEGER NOT NULL, m INTEGER NOT NULL, d INTEGER NOT NULL, created INTEGER NOT NULL,"
            "\n  %1,\n  %2)")
            .arg(textColumns(records::contractFields(), {},
                             // The contract number is the row's key.
                             {{"idnow", "TEXT GENERATED ALWAYS AS (CAST(id AS TEXT)) VIRTUAL"}}),
                 searchCols.join(QStringLiteral(",\n  "))),
        "CREATE INDEX contracts_member_date ON contracts (member_id, y, m, d, id)",
        // Substring search at scale: a trigram index over the search columns.
        QStringLiteral("CREATE VIRTUAL TABLE contracts_fts USING fts5(%1, content='contracts',"
                       " content_rowid='id', tokenize='trigram')")
            .arg(ftsCols.join(QStringLiteral(", "))),
        QStringLiteral("CREATE TRIGGER contracts_fts_ai AFTER INSERT ON contracts BEGIN"
                       " INSERT INTO contracts_fts(rowid, %1) VALUES (new.id, %2); END")
            .arg(ftsCols.join(QStringLiteral(", ")), newCols.join(QStringLiteral(", "))),
        QStringLiteral(
            "CREATE TRIGGER contracts_fts_ad AFTER DELETE ON contracts BEGIN"
            " INSERT INTO contracts_fts(contracts_fts, rowid, %1) VALUES ('delete', old.id, %2); END")
            .arg(ftsCols.join(QStringLiteral(", ")),
                 QString(newCols.join(QStringLiteral(", "))).replace("new.", "old.")),
        QStringLiteral("CREATE TRIGGER contracts_fts_au AFTER UPDATE ON contracts BEGIN"
                       " INSERT INTO contracts_fts(contracts_fts, rowid, %1) VALUES ('delete', old.id, %2);"
                       " INSERT INTO contracts_fts(rowid, %1) VALUES (new.id, %3); END")
            .arg(ftsCols.join(QStringLiteral(", ")),
                 QString(newCols.join(QStringLiteral(", "))).replace("new.", "old."),
                 newCols.join(QStringLiteral(", "))),
        QStringLiteral("CREATE TABLE refunds (id INTEGER PRIMARY KEY AUTOINCREMENT,"
                       " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
                       " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
                       " contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE,"
                       " y INTEGER NOT NULL, m INTEGER NOT NULL, created INTEGER NOT NULL,\n  %1)")
            .arg(textColumns(records::refundFields())),
        "CREATE INDEX refunds_member_date ON refunds (member_id, y, m)",
        "CREATE INDEX refunds_contract ON refunds (contract_id)",
        // The first-contract reward is paid once per member.
        "CREATE TABLE rewards (id INTEGER PRIMARY KEY AUTOINCREMENT, site TEXT NOT NULL,"
        " member_id INTEGER NOT NULL UNIQUE REFERENCES members(id) ON DELETE CASCADE, at INTEGER NOT NULL,"
        " henkingaku TEXT NOT NULL, henkinsuru TEXT NOT NULL, nyukaikin TEXT NOT NULL,"
        " snenw TEXT NOT NULL, stuki TEXT NOT NULL, sniti TEXT NOT NULL, logdata TEXT NOT NULL)",
    };
}

QStringList v3() {
    return {
        "CREATE TABLE postal_codes (code TEXT PRIMARY KEY, address TEXT NOT NULL)",
    };
}

QStringList v4() {
    // Counting a short search word's matches reads this index, not the wide rows.
    QStringList cols{"member_id", "y"};
    for (const QString& f : records::searchableContractFields())
        cols << QStringLiteral("n_") + f;
    return {QStringLiteral("CREATE INDEX contracts_search ON contracts (%1)")
                .arg(cols.join(QStringLiteral(", ")))};
}

QStringList v5() {
    // Readings typed in hiragana and in katakana find each other: the search forms
    // stored before SearchText folded hiragana into katakana are folded the same way,
    // a few characters per statement (the SQL parser limits nesting).
    QStringList steps;
    for (char16_t from = 0x3041; from <= 0x3096; from += 10) {
        QStringList sets;
        for (const char* field : {"yobia", "tname", "fkana", "hinme"}) {
            QString expr = QStringLiteral("n_") + QLatin1String(field);
            for (char16_t u = from; u < from + 10 && u <= 0x3096; ++u)
                expr = QStringLiteral("replace(") + expr + QStringLiteral(", '") + QChar(u) +
                       QStringLiteral("', '") + QChar(char16_t(u + 0x60)) + QStringLiteral("')");
            sets << QStringLiteral("n_") + QLatin1String(field) + QStringLiteral(" = ") + expr;
        }
        steps << QStringLiteral("UPDATE contracts SET ") + sets.join(QStringLiteral(", "));
    }
    return steps;
}

QStringList v6() {
    // What the head office received from a member (or paid out to it) against a
    // month's bill; y/m name the month settled.
    return {
        "CREATE TABLE payments (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
        " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
        " y INTEGER NOT NULL, m INTEGER NOT NULL, paid_on TEXT NOT NULL, amount INTEGER NOT NULL)",
        "CREATE INDEX payments_member_month ON payments (member_id, y, m)",
    };
}

QStringList v7() {
    // Certificate numbers are found with or without their hyphens (SearchText::normalCode).
    QString expr = QStringLiteral("n_yobia");
    for (const char16_t h : {u'-', u'\u2010', u'\u2011', u'\u2012', u'\u2013', u'\u2014', u'\u2015', u'\u2212',
                             u'\u30FC', u'\uFF70'})
        expr = QStringLiteral("replace(") + expr + QStringLiteral(", '") + QChar(h) + QStringLiteral("', '')");
    return {QStringLiteral("UPDATE contracts SET n_yobia = ") + expr};
}

QStringList v8() {
    // Refund claims wait as applications until the head office decides; an
    // approved one is copied into refunds, the contract's refund history.
    return {
        "CREATE TABLE part_names (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE, name TEXT NOT NULL, UNIQUE (site, "
        "name))",
        "CREATE TABLE repair_contents (id INTEGER PRIMARY KEY AUTOINCREMENT,"
        " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE, name TEXT NOT NULL, UNIQUE (site, "
        "name))",
        QStringLiteral(
            "CREATE TABLE refund_applications (id INTEGER PRIMARY KEY AUTOINCREMENT,"
            " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
            " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
            " contract_id INTEGER NOT NULL REFERENCES contracts(id) ON DELETE CASCADE,"
            " state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'approved', 'rejected')),"
            " created INTEGER NOT NULL, decided INTEGER NOT NULL DEFAULT 0,"
            " refund_id INTEGER REFERENCES refunds(id) ON DELETE SET NULL,"
            " logdata TEXT NOT NULL DEFAULT '',\n  %1)")
            .arg(textColumns(records::refundFields())),
        "CREATE INDEX refund_applications_member ON refund_applications (member_id, state, id)",
        "CREATE INDEX refund_applications_contract ON refund_applications (contract_id, state)",
    };
}

QStringList v9() {
    // Searches and block reads that take the same time whatever the size of the
    // site. Each contract gets a key `skey` that orders the member's contracts by
    // application date (Contracts.cpp); a member's years are one key range. Two
    // indexes keyed by it: trigrams of the search forms for words of three or more
    // characters, and a token per character and pair of characters for shorter
    // ones and per part of a number (SearchText.h). Both are written by contracts::insert; the rows stored before this
    // version get their keys when the head office opens (contracts::indexPending).
    // Counts per member and year answer the list of all contracts and the counts.
    QStringList cols;
    for (const QString& f : records::searchableContractFields())
        cols << QStringLiteral("n_") + f;
    return {
        "DROP TRIGGER contracts_fts_ai",
        "DROP TRIGGER contracts_fts_ad",
        "DROP TRIGGER contracts_fts_au",
        "DROP TABLE contracts_fts",
        "DROP INDEX contracts_search",
        "ALTER TABLE contracts ADD COLUMN skey INTEGER",
        "CREATE UNIQUE INDEX contracts_skey ON contracts (skey)",
        QStringLiteral("CREATE VIRTUAL TABLE contract_words USING fts5(%1, content='', tokenize='trigram')")
            .arg(cols.join(QStringLiteral(", "))),
        "CREATE VIRTUAL TABLE contract_grams USING fts5(g, content='', detail='none', tokenize='ascii')",
        "CREATE TABLE contract_counts (member_id INTEGER NOT NULL, y INTEGER NOT NULL, n INTEGER NOT NULL,"
        " PRIMARY KEY (member_id, y)) WITHOUT ROWID",
        "INSERT INTO contract_counts (member_id, y, n) SELECT member_id, y, COUNT(*) FROM contracts"
        " GROUP BY member_id, y",
        "CREATE TRIGGER contract_counts_ai AFTER INSERT ON contracts BEGIN"
        " INSERT INTO contract_counts (member_id, y, n) VALUES (new.member_id, new.y, 1)"
        " ON CONFLICT (member_id, y) DO UPDATE SET n = n + 1; END",
        "CREATE TRIGGER contract_counts_ad AFTER DELETE ON contracts BEGIN"
        " UPDATE contract_counts SET n = n - 1 WHERE member_id = old.member_id AND y = old.y; END",
    };
}

QStringList v10() {
    return {
        // The remembered login was the password as the client sent it: it is
        // dropped, and a client remembers a random token for one member instead.
        "DROP TABLE stored_logins",
        "CREATE TABLE stored_logins (client TEXT PRIMARY KEY,"
        " site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE,"
        " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE, tomarub TEXT NOT NULL,"
        " token TEXT NOT NULL, updated INTEGER NOT NULL)",
        "CREATE INDEX stored_logins_member ON stored_logins (member_id)",
        // A session is a cookie of its own, fresh at each login; id is the hash of
        // that cookie. page_key signs the client's page addresses; mailed is set
        // once the login's access mail has gone.
        "DROP TABLE sessions",
        "CREATE TABLE sessions (id TEXT PRIMARY KEY, client TEXT NOT NULL, site TEXT NOT NULL,"
        " member_id INTEGER NOT NULL REFERENCES members(id) ON DELETE CASCADE, opened INTEGER NOT NULL,"
        " used INTEGER NOT NULL, page_key TEXT NOT NULL, mailed INTEGER NOT NULL DEFAULT 0)",
        "CREATE INDEX sessions_member ON sessions (member_id)",
        "CREATE INDEX sessions_client ON sessions (client)",
        // The key behind the client IDs the server hands out.
        "CREATE TABLE server_keys (name TEXT PRIMARY KEY, value BLOB NOT NULL)",
        "INSERT INTO server_keys (name, value) VALUES ('clientid', randomblob(32))",
        // A warranty certificate number is registered once per site.
        "CREATE INDEX contracts_yobia ON contracts (site, yobia)",
        // The mail script counts a client's recent mails.
        "CREATE INDEX outbox_client ON outbox (client, received)",
    };
}

QStringList v11() {
    // The main menu's count of unconfirmed contracts reads only those, not all
    // of a large member's rows.
    return {"CREATE INDEX contracts_unconfirmed ON contracts (member_id) WHERE yobi5 = '1'"};
}

QStringList v12() {
    // The question before a registration: the certificate number in its search
    // form, and the serial number with maker and model, across the site.
    return {"CREATE INDEX contracts_site_code ON contracts (site, n_yobia)",
            "CREATE INDEX contracts_site_serial ON contracts (site, seiba)"};
}

QStringList v13() {
    // A search for a short word counted its matches by walking all of them in
    // the token index: thousands for a common character at a large member. The
    // counted tokens (SearchText::isCountedToken) are counted per member and
    // decade instead, by contracts::insert, so that the count of a search over
    // whole decades is a sum of a row or two. (Per year the table held 19
    // million rows at a site of a million contracts, per decade 3.5 million:
    // a member of a few hundred contracts has nearly every token once a year.)
    // Filled here from the stored contracts that have their index entries, with
    // the tokens as SearchText spells them: the field's letter, then the UTF-8 of
    // the characters in lower-case hex, once per contract; substr and length
    // count characters, as SearchText does.
    const QStringList& fields = records::searchableContractFields();
    QStringList lengths; // (field index, characters) of the counted tokens
    QStringList text;    // the field's search form by its index
    QStringList longest;
    for (int i = 0; i < fields.size(); ++i) {
        for (int n = 1; n <= searchtext::kPartMax; ++n)
            if ((n <= 2 || (searchtext::isNumberField(fields.at(i)) && n >= searchtext::kPartMin)) &&
                searchtext::isCountedToken(fields.at(i), n))
                lengths << QStringLiteral("(%1, %2)").arg(i).arg(n);
        text << QStringLiteral("WHEN %1 THEN c.n_%2").arg(i).arg(fields.at(i));
        longest << QStringLiteral("MAX(length(n_%1))").arg(fields.at(i));
    }
    return {
        "CREATE TABLE contract_token_counts (member_id INTEGER NOT NULL, decade INTEGER NOT NULL,"
        " token TEXT NOT NULL, n INTEGER NOT NULL, PRIMARY KEY (member_id, decade, token)) WITHOUT ROWID",
        QStringLiteral(
            "INSERT INTO contract_token_counts (member_id, decade, token, n)"
            " WITH RECURSIVE at(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM at"
            "  WHERE i < (SELECT MAX(%1) FROM contracts)),"
            " counted(f, n) AS (VALUES %2),"
            " field(id, member_id, y, f, n, t) AS (SELECT c.id, c.member_id, c.y, counted.f, counted.n,"
            "  CASE counted.f %3 END FROM contracts c, counted WHERE c.skey IS NOT NULL)"
            " SELECT member_id, y / 10 * 10, token, COUNT(DISTINCT id) FROM ("
            "  SELECT field.id, field.member_id, field.y,"
            "   char(97 + field.f) || lower(hex(substr(field.t, at.i, field.n))) AS token"
            "  FROM field, at WHERE at.i + field.n - 1 <= length(field.t))"
            " GROUP BY member_id, y / 10 * 10, token")
            .arg(longest.join(QStringLiteral(", ")), lengths.join(QStringLiteral(", ")),
                 text.join(QLatin1Char(' '))),
    };
}

QStringList v14() {
    return {
        // The clients each member has logged in from: the login throttle holds
        // them back by their own failures only, not by strangers' guesses.
        "CREATE TABLE known_clients (member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
        " client TEXT NOT NULL, seen BIGINT NOT NULL, PRIMARY KEY (member_id, client))",
        // The mail script counts a member's recent mails, whatever the client.
        "ALTER TABLE outbox ADD COLUMN member_id BIGINT",
        "CREATE INDEX outbox_member ON outbox (member_id, received)",
        // Who decided a refund application at the head office, and why.
        "ALTER TABLE refund_applications ADD COLUMN decided_by TEXT NOT NULL DEFAULT ''",
        "ALTER TABLE refund_applications ADD COLUMN reason TEXT NOT NULL DEFAULT ''",
    };
}

QStringList v16() {
    return {
        // The request keys of the stores a member made, with the answer each
        // got: a store sent again under its key is answered the same and
        // stores nothing, and the client can ask what became of a key.
        "CREATE TABLE request_keys (member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE,"
        " uketukeid TEXT NOT NULL, command TEXT NOT NULL, reply TEXT NOT NULL, stored BIGINT NOT NULL,"
        " PRIMARY KEY (member_id, uketukeid))",
    };
}

// PostgreSQL databases began at version 13: the tables of migrations 1 to 13
// in one step. Ids are identity columns; whole numbers are 64 bits wide where
// they hold times, keys and ids. The search indexes are plain tables:
// contract_words keeps each contract's search forms under its key, with a
// trigram index (pg_trgm) per column for substrings of three characters and
// more, and contract_grams a row per token and key.
QStringList postgresqlUpTo13() {
    const auto id = QStringLiteral("id BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY");
    const auto site = QStringLiteral("site TEXT NOT NULL REFERENCES sites(site) ON DELETE CASCADE");
    const auto member = QStringLiteral("member_id BIGINT NOT NULL REFERENCES members(id) ON DELETE CASCADE");
    QStringList searchCols;
    QStringList wordCols;
    for (const QString& f : records::searchableContractFields()) {
        searchCols << QStringLiteral("n_%1 TEXT NOT NULL DEFAULT ''").arg(f);
        wordCols << QStringLiteral("n_%1 TEXT NOT NULL").arg(f);
    }
    QStringList steps{
        "CREATE EXTENSION IF NOT EXISTS pg_trgm",
        "CREATE TABLE sites (site TEXT PRIMARY KEY)",
        QStringLiteral("CREATE TABLE settings (%1, key TEXT NOT NULL, value TEXT NOT NULL, PRIMARY KEY (site, key))")
            .arg(site),
        QStringLiteral("CREATE TABLE members (%1, %2, userno TEXT NOT NULL, pass_salt BYTEA NOT NULL,"
                       " pass_key BYTEA NOT NULL, pass_rounds INTEGER NOT NULL,\n  %3,"
                       " UNIQUE (site, userno), UNIQUE (site, userid))")
            .arg(id, site, textColumns(records::memberFields(), {"uspass"})),
        QStringLiteral("CREATE TABLE outbox (%1, received BIGINT NOT NULL, client TEXT NOT NULL, onamae TEXT NOT NULL,"
                       " mailto TEXT NOT NULL, email TEXT NOT NULL, subject TEXT NOT NULL, message TEXT NOT NULL,"
                       " errormail TEXT NOT NULL)")
            .arg(id),
        "CREATE INDEX outbox_client ON outbox (client, received)",
        QStringLiteral("CREATE TABLE messages (%1, slot INTEGER NOT NULL CHECK (slot IN (1, 2)), html TEXT NOT NULL,"
                       " until BIGINT NOT NULL, PRIMARY KEY (site, slot))")
            .arg(site),
        QStringLiteral("CREATE TABLE products (%1, %2, name TEXT NOT NULL, five_year_limit INTEGER NOT NULL DEFAULT 0,"
                       " UNIQUE (site, name))")
            .arg(id, site),
        QStringLiteral("CREATE TABLE activity (%1, site TEXT NOT NULL, member_id BIGINT, at BIGINT NOT NULL,"
                       " command TEXT NOT NULL, text TEXT NOT NULL)")
            .arg(id),
        QStringLiteral("CREATE TABLE contracts (%1, %2, %3, y INTEGER NOT NULL, m INTEGER NOT NULL, d INTEGER NOT NULL,"
                       " created BIGINT NOT NULL,\n  %4,\n  %5, skey BIGINT)")
            .arg(id, site, member,
                 textColumns(records::contractFields(), {},
                             // The contract number is the row's key.
                             {{"idnow", "TEXT GENERATED ALWAYS AS (CAST(id AS TEXT)) STORED"}}),
                 searchCols.join(QStringLiteral(",\n  "))),
        "CREATE INDEX contracts_member_date ON contracts (member_id, y, m, d, id)",
        "CREATE UNIQUE INDEX contracts_skey ON contracts (skey)",
        "CREATE INDEX contracts_yobia ON contracts (site, yobia)",
        "CREATE INDEX contracts_unconfirmed ON contracts (member_id) WHERE yobi5 = '1'",
        "CREATE INDEX contracts_site_code ON contracts (site, n_yobia)",
        "CREATE INDEX contracts_site_serial ON contracts (site, seiba)",
        QStringLiteral("CREATE TABLE refunds (%1, %2, %3,"
                       " contract_id BIGINT NOT NULL REFERENCES contracts(id) ON DELETE CASCADE,"
                       " y INTEGER NOT NULL, m INTEGER NOT NULL, created BIGINT NOT NULL,\n  %4)")
            .arg(id, site, member, textColumns(records::refundFields())),
        "CREATE INDEX refunds_member_date ON refunds (member_id, y, m)",
        "CREATE INDEX refunds_contract ON refunds (contract_id)",
        QStringLiteral("CREATE TABLE rewards (%1, site TEXT NOT NULL,"
                       " member_id BIGINT NOT NULL UNIQUE REFERENCES members(id) ON DELETE CASCADE, at BIGINT NOT NULL,"
                       " henkingaku TEXT NOT NULL, henkinsuru TEXT NOT NULL, nyukaikin TEXT NOT NULL,"
                       " snenw TEXT NOT NULL, stuki TEXT NOT NULL, sniti TEXT NOT NULL, logdata TEXT NOT NULL)")
            .arg(id),
        "CREATE TABLE postal_codes (code TEXT PRIMARY KEY, address TEXT NOT NULL)",
        QStringLiteral("CREATE TABLE payments (%1, %2, %3, y INTEGER NOT NULL, m INTEGER NOT NULL,"
                       " paid_on TEXT NOT NULL, amount BIGINT NOT NULL)")
            .arg(id, site, member),
        "CREATE INDEX payments_member_month ON payments (member_id, y, m)",
        QStringLiteral("CREATE TABLE refund_applications (%1, %2, %3,"
                       " contract_id BIGINT NOT NULL REFERENCES contracts(id) ON DELETE CASCADE,"
                       " state TEXT NOT NULL DEFAULT 'pending' CHECK (state IN ('pending', 'approved', 'rejected')),"
                       " created BIGINT NOT NULL, decided BIGINT NOT NULL DEFAULT 0,"
                       " refund_id BIGINT REFERENCES refunds(id) ON DELETE SET NULL,"
                       " logdata TEXT NOT NULL DEFAULT '',\n  %4)")
            .arg(id, site, member, textColumns(records::refundFields())),
        "CREATE INDEX refund_applications_member ON refund_applications (member_id, state, id)",
        "CREATE INDEX refund_applications_contract ON refund_applications (contract_id, state)",
        QStringLiteral("CREATE TABLE contract_words (rowid BIGINT PRIMARY KEY, %1)")
            .arg(wordCols.join(QStringLiteral(", "))),
        "CREATE TABLE contract_grams (token TEXT NOT NULL, rowid BIGINT NOT NULL, PRIMARY KEY (token, rowid))",
        "CREATE TABLE contract_counts (member_id BIGINT NOT NULL, y INTEGER NOT NULL, n BIGINT NOT NULL,"
        " PRIMARY KEY (member_id, y))",
        "CREATE FUNCTION contract_counts_ai() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " INSERT INTO contract_counts (member_id, y, n) VALUES (NEW.member_id, NEW.y, 1)"
        " ON CONFLICT (member_id, y) DO UPDATE SET n = contract_counts.n + 1; RETURN NULL; END $$",
        "CREATE TRIGGER contract_counts_ai AFTER INSERT ON contracts FOR EACH ROW EXECUTE FUNCTION contract_counts_ai()",
        "CREATE FUNCTION contract_counts_ad() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " UPDATE contract_counts SET n = n - 1 WHERE member_id = OLD.member_id AND y = OLD.y; RETURN NULL; END $$",
        "CREATE TRIGGER contract_counts_ad AFTER DELETE ON contracts FOR EACH ROW EXECUTE FUNCTION contract_counts_ad()",
        QStringLiteral("CREATE TABLE stored_logins (client TEXT PRIMARY KEY, %1, %2, tomarub TEXT NOT NULL,"
                       " token TEXT NOT NULL, updated BIGINT NOT NULL)")
            .arg(site, member),
        "CREATE INDEX stored_logins_member ON stored_logins (member_id)",
        QStringLiteral("CREATE TABLE sessions (id TEXT PRIMARY KEY, client TEXT NOT NULL, site TEXT NOT NULL, %1,"
                       " opened BIGINT NOT NULL, used BIGINT NOT NULL, page_key TEXT NOT NULL,"
                       " mailed INTEGER NOT NULL DEFAULT 0)")
            .arg(member),
        "CREATE INDEX sessions_member ON sessions (member_id)",
        "CREATE INDEX sessions_client ON sessions (client)",
        // Its key is made when the store opens.
        "CREATE TABLE server_keys (name TEXT PRIMARY KEY, value BYTEA NOT NULL)",
        "CREATE TABLE contract_token_counts (member_id BIGINT NOT NULL, decade INTEGER NOT NULL,"
        " token TEXT NOT NULL, n BIGINT NOT NULL, PRIMARY KEY (member_id, decade, token))",
    };
    for (const char* table : {"branches", "makers", "part_names", "repair_contents"})
        steps << QStringLiteral("CREATE TABLE %1 (%2, %3, name TEXT NOT NULL, UNIQUE (site, name))")
                     .arg(QLatin1String(table), id, site);
    for (const QString& f : records::searchableContractFields())
        steps << QStringLiteral("CREATE INDEX contract_words_%1 ON contract_words USING gin (n_%1 gin_trgm_ops)").arg(f);
    return steps;
}

QStringList v15() {
    // A word of three characters and more of a name, reading or product was
    // counted by walking its matches in the trigram index: thousands for a
    // common surname or product at a large member. Each such word of up to
    // kPartMax characters of the stored text is now a counted token too
    // (SearchText::isCountedToken), filled here as v13 fills the others.
    const QStringList& fields = records::searchableContractFields();
    QStringList lengths, text, longest;
    for (int i = 0; i < fields.size(); ++i) {
        if (searchtext::isNumberField(fields.at(i))) continue;
        for (int n = 3; n <= searchtext::kPartMax; ++n)
            if (searchtext::isCountedToken(fields.at(i), n)) lengths << QStringLiteral("(%1, %2)").arg(i).arg(n);
        text << QStringLiteral("WHEN %1 THEN c.n_%2").arg(i).arg(fields.at(i));
        longest << QStringLiteral("MAX(length(n_%1))").arg(fields.at(i));
    }
    return {
        QStringLiteral(
            "INSERT INTO contract_token_counts (member_id, decade, token, n)"
            " WITH RECURSIVE at(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM at"
            "  WHERE i < (SELECT MAX(%1) FROM contracts)),"
            " counted(f, n) AS (VALUES %2),"
            " field(id, member_id, y, f, n, t) AS (SELECT c.id, c.member_id, c.y, counted.f, counted.n,"
            "  CASE counted.f %3 END FROM contracts c, counted WHERE c.skey IS NOT NULL)"
            " SELECT member_id, y / 10 * 10, token, COUNT(DISTINCT id) FROM ("
            "  SELECT field.id, field.member_id, field.y,"
            "   char(97 + field.f) || lower(hex(substr(field.t, at.i, field.n))) AS token"
            "  FROM field, at WHERE at.i + field.n - 1 <= length(field.t))"
            " GROUP BY member_id, y / 10 * 10, token")
            .arg(longest.join(QStringLiteral(", ")), lengths.join(QStringLiteral(", ")),
                 text.join(QLatin1Char(' '))),
    };
}

// Migration 15 on PostgreSQL: the same counts, spelled in its functions
// (length and substr count characters; the UTF-8 of a word in hex).
QStringList postgresqlV15() {
    const QStringList& fields = records::searchableContractFields();
    QStringList lengths, text;
    for (int i = 0; i < fields.size(); ++i) {
        if (searchtext::isNumberField(fields.at(i))) continue;
        for (int n = 3; n <= searchtext::kPartMax; ++n)
            if (searchtext::isCountedToken(fields.at(i), n)) lengths << QStringLiteral("(%1, %2)").arg(i).arg(n);
        text << QStringLiteral("WHEN %1 THEN c.n_%2").arg(i).arg(fields.at(i));
    }
    return {
        QStringLiteral(
            "INSERT INTO contract_token_counts (member_id, decade, token, n)"
            " SELECT member_id, y / 10 * 10, token, COUNT(DISTINCT id) FROM ("
            "  SELECT field.id, field.member_id, field.y,"
            "   chr(97 + field.f) || encode(convert_to(substr(field.t, at.i, field.n), 'UTF8'), 'hex') AS token"
            "  FROM (SELECT c.id, c.member_id, c.y, counted.f, counted.n, CASE counted.f %1 END AS t"
            "   FROM contracts c CROSS JOIN (VALUES %2) AS counted(f, n) WHERE c.skey IS NOT NULL) AS field"
            "  CROSS JOIN LATERAL generate_series(1, length(field.t) - field.n + 1) AS at(i)) AS words"
            " GROUP BY member_id, y / 10 * 10, token"
            " ON CONFLICT (member_id, decade, token) DO UPDATE SET n = contract_token_counts.n + EXCLUDED.n")
            .arg(text.join(QLatin1Char(' ')), lengths.join(QStringLiteral(", "))),
    };
}

QStringList v17() {
    // The login throttle's counts, seen by every server process on the
    // database: a key is a hash of the login ID and client (LoginThrottle).
    return {"CREATE TABLE login_failures (key_hi BIGINT NOT NULL, key_lo BIGINT NOT NULL,"
            " failures INTEGER NOT NULL, last BIGINT NOT NULL, until BIGINT NOT NULL, seen BIGINT NOT NULL,"
            " PRIMARY KEY (key_hi, key_lo))",
            "CREATE INDEX login_failures_seen ON login_failures (seen)"};
}

} // namespace

namespace schema {
QList<QStringList> migrations(Store::Engine engine) {
    if (engine == Store::Engine::PostgreSQL) {
        QList<QStringList> steps{postgresqlUpTo13()};
        while (steps.size() < 13)
            steps.append(QStringList{});
        steps.append(v14());
        steps.append(postgresqlV15());
        steps.append(v16());
        steps.append(v17());
        return steps;
    }
    return {v1(), v2(), v3(), v4(), v5(), v6(), v7(), v8(), v9(), v10(), v11(), v12(), v13(), v14(), v15(), v16(), v17()};
}
} // namespace schema

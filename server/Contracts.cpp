/*
 * Writes contract and refund rows and keeps a contract's key, search index entries and token
 * counts in step with its row. insert takes a key from nextKey, stores the row with its normalised
 * n_ columns and hands the same key and search forms to addToIndex. indexPending does this for
 * rows whose skey is still null, reading the stored n_ columns instead of computing them again.
 * The key is the rowid of the index entries, so it must stay as it is once entered. insertRefund
 * works on the refunds table alone.
 */
#include "Contracts.h"

#include "Records.h"
#include "SearchText.h"

#include <QDateTime>

namespace contracts {

namespace {
// marks(3) gives "?, ?, ?". The count must equal the number of columns named in the statement, as
// the values are bound by position.
QString marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}
} // namespace

// Packs a date as 512 per year and 32 per month, so numeric order is date order: 15 March 2024
// gives 124 * 512 + 3 * 32 + 15 = 63599. The bounds keep a bad date from spilling into the
// neighbouring part, and the largest result, 563199, fits the 20 bits between the two shifts.
qint64 dayKey(int y, int m, int d) {
    return qint64(qBound(1900, y, 2999) - 1900) * 512 + qBound(0, m, 15) * 32 + qBound(0, d, 31);
}

// Month 0 and day 0 are the lowest values of the year, so a contract whose month or day was read
// as 0 is still inside the range.
qint64 keyFrom(qint64 memberId, int fromYear) {
    return (memberId << kMemberShift) | (dayKey(fromYear, 0, 0) << kDayShift);
}

qint64 keyTo(qint64 memberId, int toYear) {
    // Month 15, day 31 and 23 set low bits end the year's range, one below where keyFrom of the
    // next year begins.
    return (memberId << kMemberShift) | (dayKey(toYear, 15, 31) << kDayShift) | ((qint64(1) << kDayShift) - 1);
}

namespace {

// The next key of the member's day: after the contracts stored before on that day.
qint64 nextKey(const Store& store, qint64 memberId, int y, int m, int d) {
    const qint64 first = (memberId << kMemberShift) | (dayKey(y, m, d) << kDayShift);
    const QVariant last = store.scalar(QStringLiteral("SELECT MAX(skey) FROM contracts WHERE skey BETWEEN ? AND ?"),
                                       {first, first + (qint64(1) << kDayShift) - 1});
    // MAX is null when the day has no keyed contract yet, so the first one gets running number 0
    // and the next one 1.
    return last.isNull() ? first : last.toLongLong() + 1;
}

// Enters a contract into both search indexes under its key and counts its
// counted tokens (SearchText::isCountedToken) for the member's decade of the
// application year, in the caller's transaction.
void addToIndex(const Store& store, qint64 memberId, int year, qint64 key, const QStringList& normals) {
    // The key goes first, for rowid. `normals` must hold one entry per searchable field, in the
    // order of searchableContractFields, because the columns and the field numbers of the tokens
    // both follow that order.
    QVariantList binds{key};
    QStringList tokens;
    QStringList counted;
    for (int i = 0; i < normals.size(); ++i) {
        binds << normals.at(i);
        searchtext::addGramTokens(i, records::searchableContractFields().at(i), normals.at(i), &tokens, &counted);
    }
    QStringList cols;
    for (const QString& f : records::searchableContractFields())
        cols << QStringLiteral("n_") + f;
    store.exec(QStringLiteral("INSERT INTO contract_words (rowid, %1) VALUES (?, %2)")
                   .arg(cols.join(QStringLiteral(", ")), marks(int(cols.size()))),
               binds);
    // The tokens are letters and hex digits: a list apart by spaces, or a
    // JSON array, as they stand.
    if (store.isPostgreSQL())
        store.exec(QStringLiteral("INSERT INTO contract_grams (token, rowid)"
                                  " SELECT t, CAST(? AS BIGINT) FROM unnest(string_to_array(?, ' ')) AS t"
                                  " ON CONFLICT DO NOTHING"),
                   {key, tokens.join(QLatin1Char(' '))});
    else
        store.exec(QStringLiteral("INSERT INTO contract_grams (rowid, g) VALUES (?, ?)"),
                   {key, tokens.join(QLatin1Char(' '))});
    if (counted.isEmpty()) return;
    // One statement for all of them.
    const QString list = QStringLiteral("[\"") + counted.join(QStringLiteral("\",\"")) + QStringLiteral("\"]");
    // PostgreSQL refuses to update one row twice in a single upsert, so `counted` must name a
    // token only once. In the other branch, WHERE true keeps SQLite from reading ON CONFLICT as a
    // join condition. The decade is the year rounded down: 2024 counts under 2020.
    if (store.isPostgreSQL())
        store.exec(QStringLiteral("INSERT INTO contract_token_counts (member_id, decade, token, n)"
                                  " SELECT CAST(? AS BIGINT), CAST(? AS INTEGER), value, 1"
                                  " FROM json_array_elements_text(CAST(? AS JSON)) AS t(value)"
                                  " ON CONFLICT (member_id, decade, token) DO UPDATE SET n = contract_token_counts.n + 1"),
                   {memberId, year / 10 * 10, list});
    else
        store.exec(QStringLiteral("INSERT INTO contract_token_counts (member_id, decade, token, n)"
                                  " SELECT ?, ?, value, 1 FROM json_each(?) WHERE true"
                                  " ON CONFLICT (member_id, decade, token) DO UPDATE SET n = n + 1"),
                   {memberId, year / 10 * 10, list});
}

} // namespace

qint64 insert(const Store& store, const QString& site, qint64 memberId, QMap<QString, QString> values,
              const QDate& processed) {
    values.insert(QStringLiteral("tnenw"), QString::number(processed.year()));
    values.insert(QStringLiteral("ttuki"), QString::number(processed.month()));
    values.insert(QStringLiteral("tniti"), QString::number(processed.day()));
    values.remove(QStringLiteral("idnow"));

    // Text that is not a number becomes 0 here. The y column then holds 0, while the key uses the
    // year 1900, the lower bound in dayKey.
    const int y = values.value("snenw").toInt(), m = values.value("stuki").toInt(), d = values.value("sniti").toInt();
    const qint64 key = nextKey(store, memberId, y, m, d);
    QStringList cols{"site", "member_id", "y", "m", "d", "created", "skey"};
    QVariantList binds{site, memberId, y, m, d, QDateTime::currentSecsSinceEpoch(), key};
    for (const QString& f : records::contractFields()) {
        if (f == QLatin1String("idnow")) continue;
        cols << f;
        binds << values.value(f);
    }
    QStringList normals;
    for (const QString& f : records::searchableContractFields()) {
        cols << QStringLiteral("n_") + f;
        // The same form goes into the n_ column and the index, which is what lets indexPending
        // rebuild entries from the row.
        normals << searchtext::forField(f, values.value(f));
        binds << normals.last();
    }
    const qint64 id = store.insert(
        QStringLiteral("INSERT INTO contracts (%1) VALUES (%2)").arg(cols.join(", "), marks(cols.size())), binds);
    addToIndex(store, memberId, y, key, normals);
    return id;
}

qint64 indexPending(const Store& store) {
    QStringList cols{"id", "member_id", "y", "m", "d"};
    for (const QString& f : records::searchableContractFields())
        cols << QStringLiteral("n_") + f;
    Store::Rows q = store.exec(
        QStringLiteral("SELECT %1 FROM contracts WHERE skey IS NULL ORDER BY id").arg(cols.join(", ")));
    struct Pending {
        qint64 id, member;
        int y, m, d;
        QStringList normals;
    };
    // The rows are collected before anything is written, since the updates below change skey, the
    // column this query selects on.
    QList<Pending> pending;
    while (q.next()) {
        Pending p{q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toInt(), q.value(3).toInt(),
                  q.value(4).toInt(), {}};
        for (int i = 5; i < cols.size(); ++i)
            p.normals << q.value(i).toString();
        pending << p;
    }
    for (const Pending& p : pending) {
        // The UPDATE must come before the next nextKey call, which looks for the highest stored
        // key. Two pending contracts of one day get consecutive numbers that way, in id order.
        const qint64 key = nextKey(store, p.member, p.y, p.m, p.d);
        store.exec(QStringLiteral("UPDATE contracts SET skey = ? WHERE id = ?"), {key, p.id});
        addToIndex(store, p.member, p.y, key, p.normals);
    }
    return pending.size();
}

qint64 insertRefund(const Store& store, const QString& site, qint64 memberId, qint64 contractId,
                    QMap<QString, QString> values) {
    values.insert(QStringLiteral("haidnow"), QString::number(contractId));
    QStringList cols{"site", "member_id", "contract_id", "y", "m", "created"};
    QVariantList binds{site,
                       memberId,
                       contractId,
                       values.value("hayobim").toInt(),
                       values.value("hayobin").toInt(),
                       QDateTime::currentSecsSinceEpoch()};
    for (const QString& f : records::refundFields()) {
        cols << f;
        binds << values.value(f);
    }
    const qint64 id = store.insert(
        QStringLiteral("INSERT INTO refunds (%1) VALUES (%2)").arg(cols.join(", "), marks(cols.size())), binds);
    // The id is known only after the insert, so hayobil is filled in afterwards and replaces
    // whatever `values` held for it.
    store.exec(QStringLiteral("UPDATE refunds SET hayobil = ? WHERE id = ?"), {QString::number(id), id});
    return id;
}

} // namespace contracts

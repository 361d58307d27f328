// Refund claims on three scripts: the part and repair lists (kadenkanri8.cgi),
// filing a claim (keisansyori28.cgi), the refund history and the pending
// applications of a member (kakidashix8.cgi).
#include "CommandContext.h"
#include "Records.h"
#include "RefundClaims.h"

namespace {

// The router matches an entry on script and command together, so these names must equal the last
// part of the request path exactly.
const QString kLists = QStringLiteral("kadenkanri8.cgi");
const QString kFiling = QStringLiteral("keisansyori28.cgi");
const QString kReads = QStringLiteral("kakidashix8.cgi");

// Lists one site's names in id order. A table name cannot be bound as a value in SQL, so it is put
// into the text while the site stays bound.
QStringList names(const CommandContext& ctx, const QString& table) {
    // Table names come from this file only.
    Store::Rows q = ctx.store.exec(QStringLiteral("SELECT name FROM %1 WHERE site = ? ORDER BY id").arg(table),
                                 {ctx.site});
    QStringList list;
    while (q.next())
        list << q.value(0).toString();
    return list;
}

// Writes the count first, then the items numbered from 1: two items give a count of 2 and rows 1
// and 2, and an empty list gives a count of 0 and no rows.
void addList(ReplyText& r, const QString& countKey, const QString& itemKey, const QStringList& items) {
    r.add(countKey, items.size());
    for (int i = 0; i < items.size(); ++i)
        r.addRow(itemKey, i + 1, items.at(i));
}

ReplyText partLists(CommandContext& ctx) {
    ReplyText r;
    addList(r, QStringLiteral("total"), QStringLiteral("zyumoku"), names(ctx, QStringLiteral("part_names")));
    addList(r, QStringLiteral("syuuritotal"), QStringLiteral("syuuri"),
            names(ctx, QStringLiteral("repair_contents")));
    return r;
}

// Column i of a SELECT built with this is field i of refundFields(); oneRecord and rows read by
// that index. Each field name must therefore be a column of both refunds and refund_applications.
QString recordColumns() {
    return records::refundFields().join(QStringLiteral(", "));
}

// An empty or blank field gives 0, which skips the range check and is left to the caller's lookup;
// any other value must be a whole number from 1 up or is refused.
qint64 idField(const CommandContext& ctx, const QString& name) {
    return numberField(ctx, name, 1, std::numeric_limits<qint64>::max(), 0);
}

// One record under its own field names; `hatname` is absent when none is found.
ReplyText oneRecord(CommandContext& ctx, const QString& table, const QString& extraWhere, qint64 id,
                    const QString& missing) {
    // The member and site stand in the condition, so another member's record is refused with the
    // same words as one that does not exist. extraWhere follows the last placeholder and must
    // bring none of its own.
    QSqlQuery q =
        ctx.store.exec(QStringLiteral("SELECT %1 FROM %2 WHERE id = ? AND member_id = ? AND site = ?%3")
                           .arg(recordColumns(), table, extraWhere),
                       {id, ctx.member.id, ctx.site});
    if (!q.next()) throw Refusal{missing};
    ReplyText r;
    const QStringList& fields = records::refundFields();
    for (int i = 0; i < fields.size(); ++i)
        r.add(fields.at(i), q.value(i).toString());
    return r;
}

// Rows of records, each field with the row number appended, and `total`.
ReplyText rows(QSqlQuery& q, bool listedAmount) {
    // The rows are gathered apart because `total` goes first in the reply but is known only after
    // the last row is read.
    ReplyText list;
    const QStringList& fields = records::refundFields();
    int n = 0;
    while (q.next()) {
        ++n;
        for (int i = 0; i < fields.size(); ++i)
            list.addRow(fields.at(i), n, q.value(i).toString());
        // Pending lists repeat the amount of hayobi3 under a second name, so row 2 carries it as
        // both hayobi3 and hayobi3x.
        if (listedAmount)
            list.addRow(QStringLiteral("hayobi3x"), n, q.value(fields.indexOf("hayobi3")).toString());
    }
    ReplyText r;
    r.add(QStringLiteral("total"), n);
    r.append(list);
    return r;
}

ReplyText kaiinharaitouroku(CommandContext& ctx) {
    // The contract stands twice in the request: as the record's haidnow and as idnowa.
    const QString idnowa = ctx.field(QStringLiteral("idnowa"));
    // An empty idnowa passes, and the record's haidnow alone then names the contract.
    if (!idnowa.isEmpty() && idnowa != ctx.field(QStringLiteral("haidnow")))
        throw Refusal{QStringLiteral("契約番号が一致しません")};
    refuseBrokenLines(ctx, records::refundFields());
    QMap<QString, QString> values;
    for (const QString& f : records::refundFields())
        values.insert(f, ctx.field(f));
    const qint64 id = refundclaims::file(ctx.store, ctx.site, ctx.member.id, ctx.member.userid, values,
                                         ctx.field(QStringLiteral("logdata")));
    // Comes after the filing, so a refused claim leaves by its exception and writes no log entry
    // here.
    ctx.store.log(ctx.site, ctx.member.id, QStringLiteral("kaiinharaitouroku"),
                  ctx.field(QStringLiteral("logdata")));
    // hayobil returns the application's id, which kariharaikobetuyomu takes as idnowa while the
    // claim is pending.
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    r.add(QStringLiteral("hayobil"), id);
    return r;
}

ReplyText haraiyomu(CommandContext& ctx) {
    // The claims are kept by contract; nendo1 and nendo2 (the years they were
    // filed in) are not needed to find them.
    const qint64 contract = idField(ctx, QStringLiteral("idnowa"));
    // Without this check a foreign contract would read as an empty history instead of being
    // refused. It also ties the contract to the site, which the query below does not test.
    if (!ctx.store
             .scalar(QStringLiteral("SELECT 1 FROM contracts WHERE id = ? AND member_id = ? AND site = ?"),
                     {contract, ctx.member.id, ctx.site})
             .isValid())
        throw Refusal{QStringLiteral("契約データが見つかりません")};
    // hayobio is compared as a number, since as text "10" would sort before "9"; id settles ties.
    QSqlQuery q =
        ctx.store.exec(QStringLiteral("SELECT %1 FROM refunds WHERE contract_id = ? AND member_id = ?"
                                      " ORDER BY y, m, CAST(hayobio AS INTEGER), id")
                           .arg(recordColumns()),
                       {contract, ctx.member.id});
    return rows(q, false);
}

ReplyText haraikobetuyomu(CommandContext& ctx) {
    // Here idnowa is the id of a history row, not of a contract as in haraiyomu.
    return oneRecord(ctx, QStringLiteral("refunds"), QString(), idField(ctx, QStringLiteral("idnowa")),
                     QStringLiteral("払戻しデータが見つかりません"));
}

ReplyText kaiinharaiyomu(CommandContext& ctx) {
    QSqlQuery q =
        ctx.store.exec(QStringLiteral("SELECT %1 FROM refund_applications"
                                      " WHERE member_id = ? AND site = ? AND state = 'pending' ORDER BY id")
                           .arg(recordColumns()),
                       {ctx.member.id, ctx.site});
    return rows(q, true);
}

ReplyText kariharaikobetuyomu(CommandContext& ctx) {
    // Once the head office has decided a claim its state is no longer pending, and this read
    // refuses it.
    return oneRecord(ctx, QStringLiteral("refund_applications"), QStringLiteral(" AND state = 'pending'"),
                     idField(ctx, QStringLiteral("idnowa")),
                     QStringLiteral("申請中の払戻しデータが見つかりません"));
}

} // namespace

void addRefundCommands(QList<CommandEntry>& t) {
    t.append({kLists, "buhinyomu", true, Scope::Open, {}, partLists});
    t.append({kLists, "kaiinbuhinyomu", true, Scope::ByLogin, "idwa", partLists});
    t.append({kFiling, "kaiinharaitouroku", true, Scope::ByLogin, "hasibid", kaiinharaitouroku});
    t.append({kReads, "haraiyomu", true, Scope::ByLogin, "kaiinidwa", haraiyomu});
    t.append({kReads, "haraikobetuyomu", true, Scope::ByLogin, "kaiinidwa", haraikobetuyomu});
    t.append({kReads, "kaiinharaiyomu", true, Scope::ByLogin, "kaiinidwa", kaiinharaiyomu});
    // Scope::Session asks for a login but compares no member field; the query in oneRecord keeps
    // the read to the member's own claims.
    t.append({kReads, "kariharaikobetuyomu", true, Scope::Session, {}, kariharaikobetuyomu});
}

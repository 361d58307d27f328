// kakidashix8.cgi: counts, block reads and searches of a member's contracts, one contract.
#include "CommandContext.h"
#include "Records.h"
#include "SearchText.h"

namespace {

const QString kScript = QStringLiteral("kakidashix8.cgi");

struct Filter {
    QString from = QStringLiteral("contracts c");
    QStringList where{QStringLiteral("c.member_id = ?")};
    QVariantList binds;

    QString sql(const QString& columns) const {
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
            .arg(columns, from, where.join(QStringLiteral(" AND ")));
    }
};

int siteYear(const CommandContext& ctx) {
    return ctx.store.siteDate(ctx.site).year();
}

// The years a list covers: from the previous decade when `maenen` is given,
// else from `imanen`, to the end of the decade `imanen`.
void addDecade(const CommandContext& ctx, Filter& f) {
    const qint64 imanen = numberField(ctx, QStringLiteral("imanen"), 1900, 2999, siteYear(ctx) / 10 * 10);
    const qint64 maenen = numberField(ctx, QStringLiteral("maenen"), 1900, 2999, 0);
    f.where << QStringLiteral("c.y BETWEEN ? AND ?");
    f.binds << (maenen > 0 && maenen < imanen ? maenen : imanen) << imanen + 9;
}

void addYear(const CommandContext& ctx, Filter& f) {
    f.where << QStringLiteral("c.y = ?");
    f.binds << numberField(ctx, QStringLiteral("tannen"), 1900, 2999, siteYear(ctx));
}

void addSearch(const CommandContext& ctx, Filter& f) {
    const QString field = ctx.field(QStringLiteral("dorewo"));
    if (!records::searchableContractFields().contains(field))
        throw Refusal{QStringLiteral("検索項目が正しくありません")};
    const QString word = searchtext::forField(field, ctx.field(QStringLiteral("kensakugowa")));
    if (word.isEmpty()) throw Refusal{QStringLiteral("検索語を入力してください")};
    const QString column = QStringLiteral("n_") + field; // from the allowed list above
    // The trigram index needs three characters; a character outside the basic
    // plane is one character, not two.
    if (word.toUcs4().size() >= 3) {
        // Trigram index: a quoted phrase matches as a substring.
        QString phrase = word;
        phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // The index finds the few rows; the member and the years are checked on those.
        f.from = QStringLiteral("contracts_fts f CROSS JOIN contracts c ON c.id = f.rowid");
        f.where << QStringLiteral("contracts_fts MATCH ?");
        f.binds << QStringLiteral("%1 : \"%2\"").arg(column, phrase);
    } else {
        QString pattern = word;
        pattern.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
            .replace(QLatin1Char('%'), QStringLiteral("\\%"))
            .replace(QLatin1Char('_'), QStringLiteral("\\_"));
        f.where << QStringLiteral("c.%1 LIKE ? ESCAPE '\\'").arg(column);
        f.binds << QStringLiteral("%") + pattern + QStringLiteral("%");
    }
}

qint64 count(const CommandContext& ctx, const Filter& f) {
    QVariantList binds{ctx.member.id};
    binds << f.binds;
    return ctx.store.scalar(f.sql(QStringLiteral("COUNT(*)")), binds).toLongLong();
}

QString contractColumns() {
    QStringList cols;
    for (const QString& field : records::contractFields())
        cols << QStringLiteral("c.") + field;
    return cols.join(QStringLiteral(", "));
}

ReplyText blockRead(CommandContext& ctx, const Filter& f) {
    const qint64 size = numberField(ctx, QStringLiteral("mainkankaku"), 1, 200, 60);
    const qint64 base = numberField(ctx, QStringLiteral("mainbase"), 0, 100000000, 0);
    QVariantList binds{ctx.member.id};
    binds << f.binds;
    const qint64 all = ctx.store.scalar(f.sql(QStringLiteral("COUNT(*)")), binds).toLongLong();
    binds << size << base;
    // The block is chosen on the ids alone and only its rows are read whole:
    // sorting thousands of matches with every column would cost more than
    // the search itself.
    const QString order = QStringLiteral(" ORDER BY c.y DESC, c.m DESC, c.d DESC, c.id DESC");
    QSqlQuery q = ctx.store.exec(QStringLiteral("SELECT ") + contractColumns() +
                                     QStringLiteral(" FROM contracts c WHERE c.id IN (") + f.sql(QStringLiteral("c.id")) +
                                     order + QStringLiteral(" LIMIT ? OFFSET ?)") + order,
                                 binds);
    ReplyText rows;
    int n = 0;
    const QStringList& fields = records::contractFields();
    while (q.next()) {
        ++n;
        for (int i = 0; i < fields.size(); ++i)
            rows.addRow(fields.at(i), n, q.value(i).toString());
    }
    ReplyText r;
    r.add(QStringLiteral("maintotal"), all);
    r.add(QStringLiteral("total"), n);
    r.append(rows);
    return r;
}

ReplyText kazuyomu(CommandContext& ctx) {
    Filter range;
    addDecade(ctx, range);
    Filter year;
    addYear(ctx, year);
    ReplyText r;
    r.add(QStringLiteral("kensutotal"), count(ctx, range));
    r.add(QStringLiteral("nentotal"), count(ctx, year));
    return r;
}

ReplyText rirekiyomu(CommandContext& ctx) {
    // Every contract of the range the list screen shows under its title (the
    // decade, with the decade before when `maenen` is given); the year chosen
    // on the form and the last search's word and field change nothing.
    Filter f;
    addDecade(ctx, f);
    return blockRead(ctx, f);
}

ReplyText rirekikensakuyomu(CommandContext& ctx) {
    Filter f;
    addDecade(ctx, f);
    addSearch(ctx, f);
    return blockRead(ctx, f);
}

ReplyText keiyakukobetuyomu(CommandContext& ctx) {
    const qint64 id = numberField(ctx, QStringLiteral("idnowa"), 1, std::numeric_limits<qint64>::max(), 0);
    QSqlQuery q = ctx.store.exec(
        QStringLiteral("SELECT %1 FROM contracts c WHERE c.id = ? AND c.member_id = ? AND c.site = ?")
            .arg(contractColumns()),
        {id, ctx.member.id, ctx.site});
    if (!q.next()) throw Refusal{QStringLiteral("契約データが見つかりません")};
    ReplyText r;
    const QStringList& fields = records::contractFields();
    for (int i = 0; i < fields.size(); ++i)
        r.add(fields.at(i), q.value(i).toString());
    return r;
}

ReplyText subkakunintotal(CommandContext& ctx) {
    // Contracts the head office has not confirmed yet.
    ReplyText r;
    r.add(QStringLiteral("htotal"),
          ctx.store
              .scalar(QStringLiteral("SELECT COUNT(*) FROM contracts WHERE member_id = ? AND yobi5 = '1'"),
                      {ctx.member.id})
              .toLongLong());
    return r;
}

} // namespace

void addListCommands(QList<CommandEntry>& t) {
    t.append({kScript, "kazuyomu", true, Scope::ByLogin, "idnowa", kazuyomu});
    t.append({kScript, "rirekiyomu", true, Scope::ByLogin, "idnowa", rirekiyomu});
    t.append({kScript, "rirekikensakuyomu", true, Scope::ByLogin, "idnowa", rirekikensakuyomu});
    t.append({kScript, "keiyakukobetuyomu", true, Scope::Session, {}, keiyakukobetuyomu});
    t.append({kScript, "subkakunintotal", false, Scope::ByLogin, "userid", subkakunintotal});
}

// kakidashix8.cgi: counts, block reads and searches of a member's contracts, one contract.
#include "CommandContext.h"
#include "Contracts.h"
#include "Records.h"
#include "SearchText.h"

#include <deque>
#include <optional>

namespace {

const QString kScript = QStringLiteral("kakidashix8.cgi");

int siteYear(const CommandContext& ctx) {
    return ctx.store.siteDate(ctx.site).year();
}

struct Years {
    qint64 from = 0;
    qint64 to = 0;
};

// The years a list covers: from the previous decade when `maenen` is given,
// else from `imanen`, to the end of the decade `imanen`.
Years decade(const CommandContext& ctx) {
    const qint64 imanen = numberField(ctx, QStringLiteral("imanen"), 1900, 2999, siteYear(ctx) / 10 * 10);
    const qint64 maenen = numberField(ctx, QStringLiteral("maenen"), 1900, 2999, 0);
    return {maenen > 0 && maenen < imanen ? maenen : imanen, qMin<qint64>(imanen + 9, 2999)};
}

Years year(const CommandContext& ctx) {
    const qint64 y = numberField(ctx, QStringLiteral("tannen"), 1900, 2999, siteYear(ctx));
    return {y, y};
}

qint64 countOf(const CommandContext& ctx, const Years& years) {
    return ctx.store
        .scalar(QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM contract_counts"
                               " WHERE member_id = ? AND y BETWEEN ? AND ?"),
                {ctx.member.id, years.from, years.to})
        .toLongLong();
}

// The matches of a counted token in the years, when they are whole decades:
// a row per decade of the member's that has contracts (the decades of
// contract_counts' years, each one lookup of the key however wide the range).
// Nothing for other ranges, which the index counts.
std::optional<qint64> tokenCountOf(const CommandContext& ctx, const Years& years, const QString& token) {
    if (years.from % 10 != 0 || years.to % 10 != 9) return std::nullopt;
    return ctx.store
        .scalar(QStringLiteral("SELECT COALESCE(SUM(n), 0) FROM contract_token_counts"
                               " WHERE member_id = ? AND token = ? AND decade IN"
                               " (SELECT y / 10 * 10 FROM contract_counts WHERE member_id = ? AND y BETWEEN ? AND ?)"),
                {ctx.member.id, token, ctx.member.id, years.from, years.to})
        .toLongLong();
}

// Where a search finds its contracts: an index and the expression it matches;
// for a word that is one counted token, the token, whose matches are counted
// per member and decade; whether its matches are walked once (blockRead).
struct Search {
    QString index;
    QString condition; // on the index's row, with `match` as its one parameter
    QString match;
    QString countedToken;
    bool walkOnce = false;
};

Search searchOf(const CommandContext& ctx) {
    const QString field = ctx.field(QStringLiteral("dorewo"));
    const int fieldIndex = int(records::searchableContractFields().indexOf(field));
    if (fieldIndex < 0) throw Refusal{QStringLiteral("検索項目が正しくありません")};
    // A NUL cannot stand in a phrase of the full-text index, and no stored text holds one.
    if (ctx.field(QStringLiteral("kensakugowa")).contains(QChar(0)))
        throw Refusal{QStringLiteral("検索語に使えない文字が含まれています")};
    const QString word = searchtext::forField(field, ctx.field(QStringLiteral("kensakugowa")));
    if (word.isEmpty()) throw Refusal{QStringLiteral("検索語を入力してください")};
    // The word is always a quoted phrase of the index's query language: nothing
    // in it is an operator, and a quote stands for itself.
    const auto phrase = [](QString text) { return QLatin1Char('"') + text.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"'); };
    const qsizetype n = searchtext::characters(word);
    const bool onePart = searchtext::isNumberField(field) && n >= searchtext::kPartMin && n <= searchtext::kPartMax;
    // On PostgreSQL the word is a substring (LIKE, with its wildcards taken
    // as themselves) of the field's column, which a trigram index serves, and
    // the token a row of its own.
    const bool postgres = ctx.store.isPostgreSQL();
    if (n >= 3 && !onePart) {
        // A word of a name, reading or product is counted per member and decade.
        const bool counted = !searchtext::isNumberField(field) && searchtext::isCountedToken(field, n);
        const QString countedToken = counted ? searchtext::gramToken(fieldIndex, word) : QString();
        const bool walkOnce = !counted && n > 3;
        if (postgres) {
            QString escaped = word;
            escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
                .replace(QLatin1Char('%'), QStringLiteral("\\%"))
                .replace(QLatin1Char('_'), QStringLiteral("\\_"));
            return {QStringLiteral("contract_words"), QStringLiteral("n_") + field + QStringLiteral(" LIKE ?"),
                    QLatin1Char('%') + escaped + QLatin1Char('%'), countedToken, walkOnce};
        }
        return {QStringLiteral("contract_words"), QStringLiteral("contract_words MATCH ?"),
                QStringLiteral("n_") + field + QStringLiteral(" : ") + phrase(word), countedToken, walkOnce};
    }
    const QString token = searchtext::gramToken(fieldIndex, word);
    const bool counted = searchtext::isCountedToken(field, n);
    if (postgres)
        return {QStringLiteral("contract_grams"), QStringLiteral("token = ?"), token, counted ? token : QString(),
                !counted};
    return {QStringLiteral("contract_grams"), QStringLiteral("contract_grams MATCH ?"), phrase(token),
            counted ? token : QString(), !counted};
}

const QString& contractColumns() {
    static const QString columns = [] {
        QStringList cols;
        for (const QString& field : records::contractFields())
            cols << QStringLiteral("c.") + field;
        return cols.join(QStringLiteral(", "));
    }();
    return columns;
}

// The contracts of up to `size` keys, newest first, from FROM on.
QString rowsByKey(int size) {
    QString sql = QStringLiteral(" FROM contracts c WHERE c.skey IN (");
    sql.reserve(sql.size() + 2 * size + 32);
    for (int i = 0; i < size; ++i)
        sql += i ? QStringLiteral(",?") : QStringLiteral("?");
    return sql + QStringLiteral(") ORDER BY c.skey DESC");
}

// The most matches a block read takes from newestMatches.
constexpr qint64 kNewestMatchesAtMost = 240;

// The newest `need` matches of the search in the member's keys from..to, newest
// first, walked from the oldest end of a range of the newest keys that should
// hold them, and of older ranges, each wider, while they do not: the index's
// walk from the newest end costs a large site more than from the oldest (for
// "ヤマダ" at the large member of a site of a million 0.22 ms for the 60 newest
// against 0.07 for the 60 oldest, however narrow the range). The first range
// is twice as many of the member's newest contracts as should hold `need`
// matches at the rate of `matches` in `contracts` (a second range costs more
// than walking past a few more matches).
QList<qint64> newestMatches(const CommandContext& ctx, const Search& search, qint64 from, qint64 to, qint64 need,
                            qint64 matches, qint64 contracts) {
    QList<qint64> found;
    found.reserve(need);
    const QString walkSql =
        QStringLiteral("SELECT rowid FROM %1 WHERE %2 AND rowid BETWEEN ? AND ? ORDER BY rowid").arg(search.index, search.condition);
    // A range starts at the beginning of the year in which the member's
    // newest `span` contracts below its end begin, found from the counts per
    // year (the ranges end at the end of a year): passing over the span's keys
    // to its first one cost as much as the walk.
    const int fromYear = int(((from >> contracts::kDayShift) & ((qint64(1) << (contracts::kMemberShift - contracts::kDayShift)) - 1)) / 512) + 1900;
    QList<QPair<int, qint64>> perYear; // newest first
    {
        Store::TextRows y = ctx.store.textRows(
            QStringLiteral("SELECT y, n FROM contract_counts WHERE member_id = ? AND y >= ? ORDER BY y DESC"),
            {ctx.member.id, fromYear});
        while (y.next())
            if (contracts::keyFrom(ctx.member.id, int(y.integer(0))) <= to) perYear.append({int(y.integer(0)), y.integer(1)});
    }
    qint64 span = 2 * need * contracts / matches + 32;
    qsizetype year = 0; // the first year of perYear below the range's end
    for (qint64 upper = to; found.size() < need && upper >= from;) {
        qint64 start = from;
        for (qint64 held = 0; year < perYear.size();) {
            held += perYear.at(year).second;
            const qint64 first = contracts::keyFrom(ctx.member.id, perYear.at(year++).first);
            if (held >= span) {
                start = qMax(from, first);
                break;
            }
        }
        // This range's matches, oldest first; the newest of them that are still wanted.
        std::deque<qint64> last;
        const qint64 wanted = need - found.size();
        Store::TextRows walk = ctx.store.textRows(walkSql, {search.match, start, upper});
        while (walk.next()) {
            last.push_back(walk.integer(0));
            if (qint64(last.size()) > wanted) last.pop_front();
        }
        for (auto k = last.rbegin(); k != last.rend(); ++k)
            found.append(*k);
        upper = start - 1;
        span = qMin<qint64>(span * 4, qint64(1) << 40);
    }
    return found;
}

// One block of the member's contracts in the years, newest first, and how many
// there are, within the member's key range, so that neither grows with the rest
// of the site; only the block's rows are read whole.
// - Without a search the counts table gives the number and the date key the block.
// - A word that is one counted token takes its number from the token counts
//   (over whole decades, as the list screen asks), and its block's keys from
//   the newest matches (newestMatches).
// - A phrase of several trigrams, and a part of a phone or certificate number
//   (not counted), walks its matches once, from the oldest end, counting them
//   and keeping the last ones. A walk from the newest end costs more than from
//   the oldest, the more so at a large site: for "山田太郎" 0.53 against 0.20 ms
//   (the index matches the phrase's trigrams term against term); a search
//   for the phone part "0451" took 0.79 ms at the server with a count and a
//   walk from the newest end, 0.53 with the one walk, both at the large
//   member of a site of a million. Such parts have few matches, mostly.
// - Any other word (or range) is counted in the index, and its block's keys
//   taken from the newest matches.
ReplyText blockRead(CommandContext& ctx, const Years& years, const Search* search) {
    const qint64 size = numberField(ctx, QStringLiteral("mainkankaku"), 1, 200, 60);
    const qint64 base = numberField(ctx, QStringLiteral("mainbase"), 0, 100000000, 0);
    const qint64 from = contracts::keyFrom(ctx.member.id, int(years.from));
    const qint64 to = contracts::keyTo(ctx.member.id, int(years.to));
    qint64 all = 0;
    // The block's rows: the statement from FROM on and its binds.
    QString rest;
    QVariantList binds;
    if (!search) {
        // The block is sought by key: the year that holds its first contract is
        // found from the counts per year, newest first, so that only that
        // year's newer contracts are passed over, not every one before the
        // block (the last block of a list of tens of thousands would pass
        // them all).
        qint64 upper = to, skip = base;
        Store::TextRows y = ctx.store.textRows(
            QStringLiteral("SELECT y, n FROM contract_counts WHERE member_id = ? AND y BETWEEN ? AND ? ORDER BY y DESC"),
            {ctx.member.id, years.from, years.to});
        bool found = false;
        while (y.next()) {
            const qint64 n = y.integer(1);
            all += n;
            if (found) continue;
            if (skip < n) {
                upper = contracts::keyTo(ctx.member.id, int(y.integer(0)));
                found = true;
            } else {
                skip -= n;
            }
        }
        rest = QStringLiteral(" FROM contracts c WHERE c.skey BETWEEN ? AND ? ORDER BY c.skey DESC LIMIT ? OFFSET ?");
        binds = {from, found ? upper : to, size, found ? skip : base};
    } else {
        // The block's keys, newest first; its rows are then read by key in the
        // key's order (a join with the index's walk would sort the whole rows).
        QList<qint64> block;
        if (!search->walkOnce) {
            const std::optional<qint64> counted =
                search->countedToken.isEmpty() ? std::nullopt : tokenCountOf(ctx, years, search->countedToken);
            all = counted ? *counted
                          : ctx.store
                                .scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 AND rowid BETWEEN ? AND ?")
                                            .arg(search->index, search->condition),
                                        {search->match, from, to})
                                .toLongLong();
            // The first blocks from the newest matches; one further on from the
            // newest end, whose walk skips the matches before the block at
            // less cost than keeping them (at the large member of a site of a
            // million, base 600 of "山": 0.76 ms from the newest end, 0.78 with
            // the newest 660 matches; base 240: 0.72 against 0.59).
            const qint64 need = qMin(all, base + size);
            if (base < all && need <= kNewestMatchesAtMost) {
                block = newestMatches(ctx, *search, from, to, need, all, countOf(ctx, years)).mid(base, size);
            } else if (base < all) {
                Store::TextRows k = ctx.store.textRows(
                    QStringLiteral("SELECT rowid FROM %1 WHERE %2 AND rowid BETWEEN ? AND ?"
                                   " ORDER BY rowid DESC LIMIT ? OFFSET ?")
                        .arg(search->index, search->condition),
                    {search->match, from, to, size, base});
                while (k.next())
                    block.append(k.integer(0));
            }
        } else {
            // The last base + size matches in the walk's order hold the block.
            std::deque<qint64> last;
            Store::TextRows walk = ctx.store.textRows(
                QStringLiteral("SELECT rowid FROM %1 WHERE %2 AND rowid BETWEEN ? AND ? ORDER BY rowid")
                    .arg(search->index, search->condition),
                {search->match, from, to});
            while (walk.next()) {
                ++all;
                last.push_back(walk.integer(0));
                if (qint64(last.size()) > base + size) last.pop_front();
            }
            // Newest first, from the base-th newest.
            for (qint64 i = qint64(last.size()) - 1 - base; i >= 0 && block.size() < size; --i)
                block.append(last.at(size_t(i)));
        }
        if (!block.isEmpty()) {
            // The keys as parameters, as many as the block's size (the rest
            // NULL, which no key equals): one statement per size of block.
            binds.resize(size);
            for (qsizetype i = 0; i < block.size(); ++i)
                binds[i] = block.at(i);
            rest = rowsByKey(int(size));
        }
    }
    ReplyText rows;
    rows.reserve(size * 1024);
    int n = 0;
    static const ReplyText::RowKeys keys([] {
        QList<QByteArray> k;
        for (const QString& f : records::contractFields())
            k << f.toUtf8();
        return k;
    }());
    if (!rest.isEmpty())
        n = int(ctx.store.eachRow(contractColumns(), rest, binds, [&](const QByteArrayView* values, int count) {
            Q_ASSERT(count == keys.size());
            rows.addRowUtf8(keys, n + 1, values);
            ++n;
        }));
    ReplyText r;
    r.reserve(rows.toUtf8().size() + 64);
    r.add(QStringLiteral("maintotal"), all);
    r.add(QStringLiteral("total"), n);
    r.append(rows);
    return r;
}

ReplyText kazuyomu(CommandContext& ctx) {
    ReplyText r;
    r.add(QStringLiteral("kensutotal"), countOf(ctx, decade(ctx)));
    r.add(QStringLiteral("nentotal"), countOf(ctx, year(ctx)));
    return r;
}

ReplyText rirekiyomu(CommandContext& ctx) {
    // Every contract of the range the list screen shows under its title (the
    // decade, with the decade before when `maenen` is given); the year chosen
    // on the form and the last search's word and field change nothing.
    return blockRead(ctx, decade(ctx), nullptr);
}

ReplyText rirekikensakuyomu(CommandContext& ctx) {
    const Years years = decade(ctx);
    const Search search = searchOf(ctx);
    return blockRead(ctx, years, &search);
}

ReplyText keiyakukobetuyomu(CommandContext& ctx) {
    const qint64 id = numberField(ctx, QStringLiteral("idnowa"), 1, std::numeric_limits<qint64>::max(), 0);
    Store::Rows q = ctx.store.exec(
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

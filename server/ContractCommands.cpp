// keisansyori8.cgi: contract registration and the first-contract reward.
#include "CommandContext.h"
#include "Contracts.h"
#include "Records.h"
#include "RequestKeys.h"
#include "SearchText.h"

#include <QDateTime>
#include <QMap>

namespace {

const QString kScript = QStringLiteral("keisansyori8.cgi");

void checkApplicationDate(const CommandContext& ctx) {
    const qint64 y = numberField(ctx, QStringLiteral("snenw"), 1900, 2999, -1);
    const qint64 m = numberField(ctx, QStringLiteral("stuki"), 1, 12, -1);
    const qint64 d = numberField(ctx, QStringLiteral("sniti"), 1, 31, -1);
    if (y < 0 || m < 0 || d < 0) throw Refusal{QStringLiteral("申込日が正しくありません")};
}

bool isWholeNumber(const QString& text) {
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (start == text.size() || text.size() > 15) return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9')) return false;
    return true;
}

// What a head office checks before it keeps a contract: the fields it cannot do
// without, amounts and dates that are whole numbers, a period of 5 or 8 years, and
// one application date (it stands twice in the request, in the places of the
// processing date and in its own). Anything else is a fault of the sender.
void checkContract(const CommandContext& ctx) {
    static const QStringList required{"sumai", "denwa", "maker", "hinme", "keisi", "kinga", "honen", "yobia"};
    for (const QString& f : required)
        if (ctx.field(f).trimmed().isEmpty())
            throw Refusal{QStringLiteral("必須項目がありません（%1）").arg(f)};
    static const QStringList numbers{"kinga", "hokin", "hnitn", "hoyuu", "yobic",
                                     "yobid", "yobie", "yobif", "yobih", "yobi6"};
    for (const QString& f : numbers) {
        QString v = ctx.field(f);
        if (f == QLatin1String("kinga")) v.remove(QLatin1Char(','));
        if (!v.isEmpty() && !isWholeNumber(v))
            throw Refusal{reasons::badNumber + QStringLiteral("（") + f + QStringLiteral("）")};
    }
    if (ctx.field(QStringLiteral("honen")) != QLatin1String("5") &&
        ctx.field(QStringLiteral("honen")) != QLatin1String("8"))
        throw Refusal{QStringLiteral("保証期間は5年か8年です")};
    // A product the head office guarantees for five years only is never stored
    // for eight, whatever the client's screens let through.
    if (ctx.field(QStringLiteral("honen")) == QLatin1String("8") &&
        ctx.store
                .scalar(QStringLiteral("SELECT five_year_limit FROM products WHERE site = ? AND name = ?"),
                        {ctx.site, ctx.field(QStringLiteral("hinme"))})
                .toInt() == 1)
        throw Refusal{ctx.field(QStringLiteral("hinme")) + QStringLiteral("は5年保証のみです")};
    for (const char* f : {"hnitt", "hoyut"})
        numberField(ctx, QString::fromLatin1(f), 1, 12, 0);
    for (const char* f : {"hniti", "hoyun"})
        numberField(ctx, QString::fromLatin1(f), 1, 31, 0);
    for (const char* f : {"snenw", "stuki", "sniti"}) {
        QStringList sent;
        for (const auto& p : ctx.fields.pairs)
            if (p.first == QLatin1String(f)) sent << p.second;
        if (sent.size() > 1 && sent.first() != sent.last())
            throw Refusal{QStringLiteral("申込日が一致しません")};
    }
}

void markFirstContract(const CommandContext& ctx) {
    ctx.store.exec(QStringLiteral("UPDATE members SET uyobil = '1' WHERE id = ?"), {ctx.member.id});
}

ReplyText keiyakutouroku(CommandContext& ctx) {
    checkApplicationDate(ctx);
    if (ctx.field(QStringLiteral("tname")).trimmed().isEmpty())
        throw Refusal{QStringLiteral("お客様名がありません")};
    checkContract(ctx);
    refuseBrokenLines(ctx, records::contractFields());
    // A clerk who sends a contract again after an unknown outcome must not store
    // it twice: the certificate number is the contract's identity at the site.
    Store::Rows same = ctx.store.exec(
        QStringLiteral("SELECT id, member_id FROM contracts WHERE site = ? AND yobia = ? LIMIT 1"),
        {ctx.site, ctx.field(QStringLiteral("yobia"))});
    if (same.next()) {
        // Another member's contract number is none of this member's business.
        if (same.value(1).toLongLong() != ctx.member.id)
            throw Refusal{QStringLiteral("この保証書番号は他の会員の契約で登録済みです")};
        throw Refusal{QStringLiteral("この保証書番号は登録済みです（契約番号 %1）").arg(same.value(0).toLongLong())};
    }
    QMap<QString, QString> values;
    for (const QString& f : records::contractFields())
        values.insert(f, ctx.field(f));
    values.insert(QStringLiteral("sibid"), ctx.member.userid);
    values.insert(QStringLiteral("kinga"), values.value(QStringLiteral("kinga")).remove(QLatin1Char(',')));
    // What the head office keeps of the contract's refunds and confirmation is
    // its own, whatever was sent: a new contract has no refunds yet and is
    // not confirmed.
    for (const auto& [field, value] : {std::pair{"yobif", "0"}, {"yobih", "0"}, {"yobi3", ""}, {"yobi4", ""},
                                       {"yobi5", "1"}})
        values.insert(QString::fromLatin1(field), QString::fromLatin1(value));
    const qint64 idnow =
        contracts::insert(ctx.store, ctx.site, ctx.member.id, values, ctx.store.siteDate(ctx.site));
    markFirstContract(ctx);
    ctx.store.log(ctx.site, ctx.member.id, QStringLiteral("keiyakutouroku"),
                  ctx.field(QStringLiteral("logdata")));
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    r.add(QStringLiteral("idnow"), idnow);
    return r;
}

ReplyText hatukeiyaku(CommandContext& ctx) {
    checkApplicationDate(ctx);
    const QString henkinsuru = ctx.field(QStringLiteral("henkinsuru"));
    if (henkinsuru != QLatin1String("0") && henkinsuru != QLatin1String("1"))
        throw Refusal{QStringLiteral("報酬の区分が正しくありません")};
    for (const char* f : {"henkingaku", "nyukaikin"}) {
        const QString v = ctx.field(QString::fromLatin1(f));
        if (!v.isEmpty() && !isWholeNumber(v))
            throw Refusal{reasons::badNumber + QStringLiteral("（") + QString::fromLatin1(f) +
                          QStringLiteral("）")};
    }
    // The reward is paid once per member, however often the client asks.
    if (ctx.store.scalar(QStringLiteral("SELECT 1 FROM rewards WHERE member_id = ?"), {ctx.member.id})
            .isValid())
        throw Refusal{QStringLiteral("初回登録の報酬処理は済んでいます")};
    ctx.store.exec(
        QStringLiteral("INSERT INTO rewards (site, member_id, at, henkingaku, henkinsuru, nyukaikin,"
                       " snenw, stuki, sniti, logdata) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {ctx.site, ctx.member.id, QDateTime::currentSecsSinceEpoch(), ctx.field("henkingaku"), henkinsuru,
         ctx.field("nyukaikin"), ctx.field("snenw"), ctx.field("stuki"), ctx.field("sniti"),
         ctx.field("logdata")});
    markFirstContract(ctx);
    ctx.store.log(ctx.site, ctx.member.id, QStringLiteral("hatukeiyaku"),
                  ctx.field(QStringLiteral("logdata")));
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("1"));
    return r;
}

// Before a clerk sends a contract: is this certificate number, or this maker,
// model and serial number, already under a contract of the site? Up to five
// such contracts, the oldest first. The member's own come with their number,
// customer and application date; of another member's only that there is one,
// since its customer is none of this member's business.
ReplyText tyoufukuyomu(CommandContext& ctx) {
    constexpr int kShown = 5;
    const QString yobia = searchtext::forField(QStringLiteral("yobia"), ctx.field(QStringLiteral("yobia")));
    const QString maker = ctx.field(QStringLiteral("maker")).trimmed();
    // Model and serial numbers are compared as the certificate number is:
    // case, width and hyphens do not matter (TN-0000101 is tn0000101).
    const QString keisi = searchtext::normalCode(ctx.field(QStringLiteral("keisi")));
    const QString seiba = searchtext::normalCode(ctx.field(QStringLiteral("seiba")));
    // A serial number alone says nothing without the maker and the model; no
    // serial number matches every unnumbered one of them.
    const bool bySerial = !seiba.isEmpty() && !maker.isEmpty() && !keisi.isEmpty();
    struct Found {
        qint64 id, member;
        QString tname, snenw, stuki, sniti, how;
    };
    QMap<qint64, Found> found; // by contract number, the oldest first
    Store::Rows q = ctx.store.exec(
        QStringLiteral("SELECT id, member_id, tname, snenw, stuki, sniti FROM contracts"
                       " WHERE site = ? AND ? <> '' AND n_yobia = ? ORDER BY id LIMIT ?"),
        {ctx.site, yobia, yobia, kShown});
    while (q.next())
        found.insert(q.value(0).toLongLong(), {q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                                               q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                                               QStringLiteral("yobia")});
    if (bySerial) {
        Store::Rows m = ctx.store.exec(
            QStringLiteral("SELECT id, member_id, tname, snenw, stuki, sniti, keisi, seiba FROM contracts"
                           " WHERE site = ? AND maker = ? ORDER BY id"),
            {ctx.site, maker});
        while (m.next()) {
            const qint64 id = m.value(0).toLongLong();
            if (found.contains(id) || searchtext::normalCode(m.value(6).toString()) != keisi ||
                searchtext::normalCode(m.value(7).toString()) != seiba)
                continue;
            found.insert(id, {id, m.value(1).toLongLong(), m.value(2).toString(), m.value(3).toString(),
                              m.value(4).toString(), m.value(5).toString(), QStringLiteral("seiba")});
        }
    }
    ReplyText r;
    int n = 0;
    QList<QPair<QString, QString>> rows;
    for (const Found& f : std::as_const(found)) {
        if (n == kShown) break;
        ++n;
        const QString i = QString::number(n);
        const bool own = f.member == ctx.member.id;
        rows.append({QStringLiteral("tyoufukukey") + i, f.how});
        rows.append({QStringLiteral("tyoufukutasya") + i, own ? QStringLiteral("0") : QStringLiteral("1")});
        rows.append({QStringLiteral("tyoufukuidnow") + i, own ? QString::number(f.id) : QString()});
        rows.append({QStringLiteral("tyoufukutname") + i, own ? f.tname : QString()});
        rows.append({QStringLiteral("tyoufukusnenw") + i, own ? f.snenw : QString()});
        rows.append({QStringLiteral("tyoufukustuki") + i, own ? f.stuki : QString()});
        rows.append({QStringLiteral("tyoufukusniti") + i, own ? f.sniti : QString()});
    }
    r.add(QStringLiteral("tyoufukutotal"), n);
    for (const auto& [key, value] : rows)
        r.add(key, value);
    return r;
}

// What became of a store the client sent under a key: its answer when it was
// stored, kekka=0 when nothing of this member's was stored under that key.
ReplyText uketukeyomu(CommandContext& ctx) {
    const QString key = ctx.field(QStringLiteral("uketukeid"));
    requestkeys::check(key);
    if (const auto first = requestkeys::find(ctx.store, ctx.member.id, key))
        return ReplyText::fromUtf8(first->reply);
    ReplyText r;
    r.add(QStringLiteral("kekka"), QStringLiteral("0"));
    return r;
}

} // namespace

void addContractCommands(QList<CommandEntry>& t) {
    t.append({kScript, "keiyakutouroku", true, Scope::ByLogin, "sibid", keiyakutouroku});
    t.append({kScript, "hatukeiyaku", true, Scope::ByLogin, "sibid", hatukeiyaku});
    t.append({kScript, "tyoufukuyomu", true, Scope::ByLogin, "sibid", tyoufukuyomu});
    t.append({kScript, "uketukeyomu", true, Scope::Session, {}, uketukeyomu});
}

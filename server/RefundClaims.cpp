/*
 * Takes a refund claim from filing to decision. file() checks a member's claim against the
 * contract, the site's tax settings and earlier claims, and stores it as pending. approve() turns
 * a pending claim into a refund and moves the contract's totals, while reject() only closes it.
 * What may still be refunded is the contract's `kinga` less its `yobih`, checked at filing and
 * again at approval because other claims may be settled in between. Anything unacceptable is
 * thrown as a Refusal whose text states the reason.
 */
#include "RefundClaims.h"

#include "CommandContext.h"
#include "Contracts.h"
#include "Records.h"

#include <QDateTime>
#include <QRegularExpression>

namespace refundclaims {

namespace {

// One percent in the scaled unit, so rates with up to six decimals stay whole numbers and the tax
// is free of floating-point error.
constexpr qint64 kPerMillion = 1000000;

// One placeholder per bound value: marks(3) gives "?, ?, ?".
QString marks(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << QStringLiteral("?");
    return m.join(QStringLiteral(", "));
}

// An amount of the claim: digits only, empty counts as 0.
qint64 amount(const QMap<QString, QString>& v, const QString& field) {
    // Nine digits keep later sums in range: three such costs times the largest rate, just under
    // 1,000,000,000 millionths, is about 3 * 10^18, which still fits in qint64.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
    const QString text = v.value(field);
    if (text.isEmpty()) return 0;
    if (!digits.match(text).hasMatch())
        throw Refusal{reasons::badNumber + QStringLiteral("（") + field + QStringLiteral("）")};
    return text.toLongLong();
}

// A date of the claim: all three fields given, a month 1-12 and a day 1-31.
void checkDate(const QMap<QString, QString>& v, const char* y, const char* m, const char* d,
               const QString& reason) {
    // A missing or empty field fails this pattern too, so all three parts are required. Leading
    // zeros are fine: "04" reads as 4.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,4}$"));
    const QString fields[] = {v.value(QLatin1String(y)), v.value(QLatin1String(m)),
                              v.value(QLatin1String(d))};
    for (const QString& f : fields)
        if (!digits.match(f).hasMatch()) throw Refusal{reason};
    const int year = fields[0].toInt(), month = fields[1].toInt(), day = fields[2].toInt();
    if (year < 1900 || year > 2999 || month < 1 || month > 12 || day < 1 || day > 31) throw Refusal{reason};
}

// Amounts in the tables may carry thousands separators: "12,000" gives 12000. Empty text or text
// that is not a number gives 0.
qint64 storedNumber(const QVariant& v) {
    return v.toString().remove(QLatin1Char(',')).toLongLong();
}

// Rate in millionths of a percent; anything that is not a plain decimal is 0,
// as an absent rate is.
qint64 rateMillionths(const QString& rate) {
    static const QRegularExpression shape(QStringLiteral("^([0-9]{1,3})(?:\\.([0-9]{1,6}))?$"));
    const QRegularExpressionMatch m = shape.match(rate.trimmed());
    if (!m.hasMatch()) return 0;
    // The decimals are padded on the right to six digits: "8.5" gives 8 * 1000000 + 500000 =
    // 8500000, and "8" gives 8000000.
    return m.captured(1).toLongLong() * kPerMillion +
           m.captured(2).leftJustified(6, QLatin1Char('0')).toLongLong();
}

// The condition for the same repair: contract, repair date, the three costs and their total with
// tax. The casts compare numbers, so a stored "04" equals a bound 4. The placeholders must stay in
// the order of the list `same` in file(), and the leading space separates the text from the WHERE
// or AND before it.
QString sameRepairWhere() {
    return QStringLiteral(" contract_id = ? AND CAST(hayobi8 AS INTEGER) = ? AND CAST(hayobi9 AS INTEGER) = ?"
                          " AND CAST(hayobik AS INTEGER) = ? AND CAST(hayobii AS INTEGER) = ?"
                          " AND CAST(hayobij AS INTEGER) = ? AND CAST(hayobi1 AS INTEGER) = ?"
                          " AND CAST(hayobi3 AS INTEGER) = ?");
}

} // namespace

// Tax applies only when `syouhizei` is "1". With `maetime` "1" the result is rounded half up,
// otherwise the fraction is dropped: 12345 at 8 percent is 987.6, giving 988 or 987.
qint64 taxOn(qint64 subtotal, const QString& syouhizei, const QString& rate, const QString& maetime) {
    if (syouhizei != QLatin1String("1")) return 0;
    const qint64 numerator = subtotal * rateMillionths(rate);
    const qint64 denominator = 100 * kPerMillion;
    if (maetime == QLatin1String("1")) return (numerator + denominator / 2) / denominator;
    return numerator / denominator;
}

namespace {
// The purchase price less what was refunded, never more than the price and
// never below nothing, whatever a row holds.
qint64 remainingOf(const QVariant& kinga, const QVariant& yobih) {
    // The inner limit keeps a negative `yobih` from raising the result above the price; the outer
    // one covers refunds beyond it. A price of 50,000 with 12000 refunded leaves 38000, with 60000
    // refunded 0.
    return qMax<qint64>(0, storedNumber(kinga) - qMax<qint64>(0, storedNumber(yobih)));
}
} // namespace

// A contract that does not exist has 0 left, so no claim on it could pass the limit.
qint64 remainingGuarantee(const Store& store, qint64 contractId) {
    Store::Rows q = store.exec(QStringLiteral("SELECT kinga, yobih FROM contracts WHERE id = ?"), {contractId});
    if (!q.next()) return 0;
    return remainingOf(q.value(0), q.value(1));
}

// Every check comes before the first write, so a refused claim leaves no row. `values` is a copy
// because some fields are overwritten before storing. Returns the id of the new application.
qint64 file(const Store& store, const QString& site, qint64 memberId, const QString& userid,
            QMap<QString, QString> values, const QString& logdata) {
    // Any number of 18 digits fits in qint64, so the conversion below cannot overflow.
    static const QRegularExpression idShape(QStringLiteral("^[0-9]{1,18}$"));
    const QString idText = values.value(QStringLiteral("haidnow"));
    const QString notFound = QStringLiteral("契約データが見つかりません");
    if (!idShape.match(idText).hasMatch()) throw Refusal{notFound};
    const qint64 contractId = idText.toLongLong();
    Store::Rows c = store.exec(QStringLiteral("SELECT member_id FROM contracts WHERE id = ? AND site = ?"),
                             {contractId, site});
    // Another member's contract reads as no contract at all.
    if (!c.next() || c.value(0).toLongLong() != memberId) throw Refusal{notFound};

    checkDate(values, "hayobi8", "hayobi9", "hayobik", QStringLiteral("修理依頼日が正しくありません"));
    checkDate(values, "hayobim", "hayobin", "hayobio", QStringLiteral("払戻し申請日が正しくありません"));

    // The amounts are computed again here from the costs and the site's tax
    // settings; what the client computed must agree.
    const qint64 subtotal = amount(values, QStringLiteral("hayobii")) +
                            amount(values, QStringLiteral("hayobij")) +
                            amount(values, QStringLiteral("hayobi1"));
    const qint64 tax = taxOn(subtotal, store.setting(site, QStringLiteral("syouhizei")),
                             store.setting(site, QStringLiteral("syouhizeiritu")),
                             store.setting(site, QStringLiteral("maetime")));
    const qint64 fee = amount(values, QStringLiteral("hayobi5"));
    // Costs of 10000, 5000 and 0 at 10 percent with a fee of 500 must arrive as 15000, 1500, 16500
    // and 17000. A field left empty counts as 0 and so fails unless 0 is expected.
    const QList<QPair<QString, qint64>> expected{{QStringLiteral("hayobi2"), subtotal},
                                                 {QStringLiteral("hayobip"), tax},
                                                 {QStringLiteral("hayobi3"), subtotal + tax},
                                                 {QStringLiteral("hayobiq"), subtotal + tax + fee}};
    for (const auto& [field, value] : expected)
        if (amount(values, field) != value)
            throw Refusal{QStringLiteral("払戻し金額の計算が合いません（%1）").arg(field)};

    // The fee is in the total of `hayobiq` but not in the refund: in the example above the
    // guarantee is charged 16500, not 17000.
    const qint64 refund = subtotal + tax;
    // A repair filed twice is named as such before any other reason.
    const QVariantList same{contractId,
                            values.value(QStringLiteral("hayobi8")).toInt(),
                            values.value(QStringLiteral("hayobi9")).toInt(),
                            values.value(QStringLiteral("hayobik")).toInt(),
                            amount(values, QStringLiteral("hayobii")),
                            amount(values, QStringLiteral("hayobij")),
                            amount(values, QStringLiteral("hayobi1")),
                            refund};
    // Only pending claims count here, so a repair whose claim was rejected can be filed again.
    if (store
            .scalar(QStringLiteral("SELECT 1 FROM refund_applications WHERE state = 'pending' AND") +
                        sameRepairWhere(),
                    same)
            .isValid())
        throw Refusal{QStringLiteral("同じ修理依頼日・金額の払戻し申請がすでに申請中です")};
    // An approved claim is no longer pending, so its repair has to be looked for among the
    // refunds.
    if (store.scalar(QStringLiteral("SELECT 1 FROM refunds WHERE") + sameRepairWhere(), same).isValid())
        throw Refusal{QStringLiteral("同じ修理依頼日・金額の払戻しがすでに登録されています")};

    // Other pending claims are not deducted, so several may fit one by one and exceed the limit
    // together; approve() settles that.
    const qint64 remaining = remainingGuarantee(store, contractId);
    // Costs that are all empty or 0 agree with their totals above and are stopped only here.
    if (refund < 1) throw Refusal{QStringLiteral("保証適用額を確認してください")};
    if (refund > remaining) throw Refusal{QStringLiteral("保証可能限度金額を越えています")};

    // Contract number and login ID are set by the server, whatever the client sent; "007" is
    // stored as "7".
    values.insert(QStringLiteral("haidnow"), QString::number(contractId));
    values.insert(QStringLiteral("hasibid"), userid);
    // The remaining guarantee before this claim, as the head office keeps it.
    values.insert(QStringLiteral("hayobit"), QString::number(remaining));
    QStringList cols{"site", "member_id", "contract_id", "state", "created", "logdata"};
    QVariantList binds{
        site, memberId, contractId, QStringLiteral("pending"), QDateTime::currentSecsSinceEpoch(), logdata};
    // Walking the list fixes the columns, so entries of `values` with other names never reach the
    // SQL.
    for (const QString& f : records::refundFields()) {
        cols << f;
        binds << values.value(f);
    }
    const qint64 id = store.insert(QStringLiteral("INSERT INTO refund_applications (%1) VALUES (%2)")
                                       .arg(cols.join(QStringLiteral(", ")), marks(cols.size())),
                                   binds);
    // The application carries its own number in `hayobil`, which is known only after the insert.
    store.exec(QStringLiteral("UPDATE refund_applications SET hayobil = ? WHERE id = ?"),
               {QString::number(id), id});
    return id;
}

// The checks use the claim as stored and the contract as it is now. The refund is inserted first,
// then the contract's totals move, and last the application is marked approved with the refund's
// id.
Decision approve(const Store& store, const QString& site, qint64 applicationId, const Decider& decider) {
    Store::Rows a = store.exec(QStringLiteral("SELECT * FROM refund_applications WHERE id = ? AND site = ?"),
                             {applicationId, site});
    if (!a.next()) throw Refusal{QStringLiteral("申請が見つかりません")};
    // Only a pending claim can be decided, so a repeated approval cannot charge the contract
    // twice.
    if (a.value(QStringLiteral("state")).toString() != QLatin1String("pending"))
        throw Refusal{QStringLiteral("この申請は処理済みです")};
    Decision d;
    d.application = applicationId;
    d.contract = a.value(QStringLiteral("contract_id")).toLongLong();
    const qint64 member = a.value(QStringLiteral("member_id")).toLongLong();
    const qint64 refund = storedNumber(a.value(QStringLiteral("hayobi3")));

    QSqlQuery c =
        store.exec(QStringLiteral("SELECT kinga, yobih, yobif FROM contracts WHERE id = ?"), {d.contract});
    if (!c.next()) throw Refusal{QStringLiteral("契約データが見つかりません")};
    const qint64 refunded = qMax<qint64>(0, storedNumber(c.value(1)));
    // Another claim may have been approved since this one was filed.
    if (refund < 1 || refund > remainingOf(c.value(0), c.value(1)))
        throw Refusal{QStringLiteral("保証可能限度金額を越えています")};
    // `yobif` counts the contract's refunds and `yobih` adds up their amounts. With "2" and
    // "12,000" stored, a refund of 16500 gives "3" and "28500"; an empty count starts at "1".
    d.yobif = QString::number(storedNumber(c.value(2)) + 1);
    d.yobih = QString::number(refunded + refund);

    QMap<QString, QString> values;
    for (const QString& f : records::refundFields())
        values.insert(f, a.value(f).toString());
    // The refund carries its number within the contract, replacing what the claim held, so the
    // count must be worked out before the insert.
    values.insert(QStringLiteral("hayobif"), d.yobif);
    d.refund = contracts::insertRefund(store, site, member, d.contract, values);
    const QString year = values.value(QStringLiteral("hayobim"));
    // yobi3 and yobi4: the years of the contract's first and latest refund.
    store.exec(QStringLiteral("UPDATE contracts SET yobif = ?, yobih = ?,"
                              " yobi3 = CASE WHEN yobi3 = '' THEN ? ELSE yobi3 END, yobi4 = ? WHERE id = ?"),
               {d.yobif, d.yobih, year, year, d.contract});
    store.exec(QStringLiteral("UPDATE refund_applications SET state = 'approved', decided = ?, refund_id = ?,"
                              " decided_by = ?, reason = ? WHERE id = ?"),
               {QDateTime::currentSecsSinceEpoch(), d.refund, decider.by, decider.reason, applicationId});
    return d;
}

// Leaves the contract as it is and creates no refund; the Decision returned reports the contract's
// current count and sum.
Decision reject(const Store& store, const QString& site, qint64 applicationId, const Decider& decider) {
    Store::Rows a = store.exec(
        QStringLiteral("SELECT state, contract_id FROM refund_applications WHERE id = ? AND site = ?"),
        {applicationId, site});
    if (!a.next()) throw Refusal{QStringLiteral("申請が見つかりません")};
    if (a.value(0).toString() != QLatin1String("pending"))
        throw Refusal{QStringLiteral("この申請は処理済みです")};
    store.exec(QStringLiteral("UPDATE refund_applications SET state = 'rejected', decided = ?, decided_by = ?,"
                              " reason = ? WHERE id = ?"),
               {QDateTime::currentSecsSinceEpoch(), decider.by, decider.reason, applicationId});
    Decision d;
    d.application = applicationId;
    d.contract = a.value(1).toLongLong();
    Store::Rows c = store.exec(QStringLiteral("SELECT yobif, yobih FROM contracts WHERE id = ?"), {d.contract});
    // The rejection stands even if the contract row is gone; count and sum then stay unset.
    if (c.next()) {
        d.yobif = c.value(0).toString();
        d.yobih = c.value(1).toString();
    }
    return d;
}

// Oldest claim first. The last value is what the contract has left now, which can be less than the
// `hayobit` noted at filing. The joins leave out a claim whose member or contract row no longer
// exists.
QList<Pending> pending(const Store& store, const QString& site) {
    Store::Rows q = store.exec(
        QStringLiteral(
            "SELECT a.id, a.contract_id, m.userid, a.hatname, a.hayobiu, a.hayobi3, c.kinga, c.yobih"
            " FROM refund_applications a JOIN members m ON m.id = a.member_id"
            " JOIN contracts c ON c.id = a.contract_id"
            " WHERE a.site = ? AND a.state = 'pending' ORDER BY a.id"),
        {site});
    QList<Pending> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(),
                     q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                     QString::number(remainingOf(q.value(6), q.value(7)))});
    return list;
}

// Latest decision first, at most `limit` rows. Times are whole seconds, so the id orders decisions
// made within the same second.
QList<Decided> decided(const Store& store, const QString& site, int limit) {
    Store::Rows q = store.exec(QStringLiteral("SELECT a.id, a.contract_id, m.userid, a.state, a.hayobi3, a.decided_by,"
                                            " a.reason, a.decided FROM refund_applications a"
                                            " JOIN members m ON m.id = a.member_id"
                                            " WHERE a.site = ? AND a.state <> 'pending' ORDER BY a.decided DESC, a.id DESC"
                                            " LIMIT ?"),
                             {site, limit});
    QList<Decided> list;
    while (q.next())
        list.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString(), q.value(5).toString(), q.value(6).toString(), q.value(7).toLongLong()});
    return list;
}

void addPartName(const Store& store, const QString& site, const QString& name) {
    store.exec(QStringLiteral("INSERT INTO part_names (site, name) VALUES (?, ?)"), {site, name});
}

// The text goes into a column called `name`, as in part_names.
void addRepairContent(const Store& store, const QString& site, const QString& text) {
    store.exec(QStringLiteral("INSERT INTO repair_contents (site, name) VALUES (?, ?)"), {site, text});
}

} // namespace refundclaims

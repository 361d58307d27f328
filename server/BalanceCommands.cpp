// nyukinkanri8.cgi: the member's balance with the scheme, month by month.
#include "Billing.h"
#include "CommandContext.h"

namespace {

const QString kScript = QStringLiteral("nyukinkanri8.cgi");

ReplyText kobetuzan(CommandContext& ctx) {
    const int year = int(numberField(ctx, QStringLiteral("nendowa"), 1900, 2999, 0));
    if (year == 0) throw Refusal{reasons::badNumber + QStringLiteral("（nendowa）")};
    const QList<billing::Month> months = billing::year(ctx.store, ctx.member.id, year);
    bool any = false;
    for (const billing::Month& m : months)
        any = any || !m.empty();
    ReplyText r;
    r.add(QStringLiteral("total"), any ? QStringLiteral("1") : QStringLiteral("0"));
    if (!any) return r;
    for (int n = 1; n <= 12; ++n) {
        const billing::Month& m = months.at(n - 1);
        r.addRow(QStringLiteral("zseiku"), n, QString::number(m.bills()));
        r.addRow(QStringLiteral("zanda"), n, QString::number(m.open()));
        r.addRow(QStringLiteral("zanyobi"), n, QString::number(m.billed()));
    }
    return r;
}

} // namespace

void addBalanceCommands(QList<CommandEntry>& t) {
    // The request carries the year and the login ID only; the session vouches for the member.
    t.append({kScript, "kobetuzan", false, Scope::ByLogin, "kaiinidwa", kobetuzan});
}

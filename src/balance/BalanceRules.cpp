/*
 * Turns settings and reply values into what the balance screen shows and sends. Nothing is kept
 * between calls: the reply is read through a function the caller passes in, and the request fields
 * come back as ordered name and value pairs.
 */
#include "BalanceRules.h"

#include "util/Numbers.h"

namespace kaden::balance {

// With 2024 in the settings, January 19 opens on 2023 and January 20 on 2024. The month is
// compared as text, so it has to arrive as "1".
QString defaultYear(const QString& year, const QString& mon, const QString& mday) {
    if (year.isEmpty()) return year;
    // Bills of December are still being settled in the first weeks of January.
    if (mon == QLatin1String("1") && num(mday) < 20) return numText(num(year) - 1);
    return year;
}

QString heading(const QString& year) {
    return year + QStringLiteral("の残高データ");
}

QString noDataLine(const QString& year, bool data) {
    return data ? QString() : year + QStringLiteral("年の残高データは存在しませんでした。");
}

bool hasData(const QString& total) {
    return num(total) == 1;
}

QList<MonthRow> monthRows(const std::function<QString(const QString&)>& mapyomu) {
    QList<MonthRow> rows;
    for (int n = 1; n <= 12; ++n) {
        const QString i = QString::number(n);
        // Each key is a prefix plus the month, as in zseiku3. The struct takes the open balance
        // (zanda) before the billed amount (zanyobi), the reverse of the order on screen.
        rows.append({i, mapyomu(QStringLiteral("zseiku") + i),
                     withThousands(mapyomu(QStringLiteral("zanda") + i)),
                     withThousands(mapyomu(QStringLiteral("zanyobi") + i))});
    }
    return rows;
}

Pairs readFields(const QString& year, const QString& loginId) {
    return {{QStringLiteral("nendowa"), year}, {QStringLiteral("kaiinidwa"), loginId}};
}

Pairs statementFields(const QString& year, int month, const QString& ango, const QString& loginId,
                      const QString& memberName) {
    return {{QStringLiteral("command"), QStringLiteral("meisaihyouzi")},
            {QStringLiteral("nendowa"), year},
            {QStringLiteral("tukiwa"), QString::number(month)},
            {QStringLiteral("ango"), ango},
            {QStringLiteral("idwa"), loginId},
            {QStringLiteral("namewa"), memberName}};
}

} // namespace kaden::balance

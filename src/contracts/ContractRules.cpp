/*
 * Stateless rules over the text values of a registration: strings go in, and strings or a small
 * struct come out. Comparisons of size are made on numbers converted from the text, while a few
 * special values are matched as text. No function here reads a clock or a setting, so the caller
 * supplies the current date, the server time and the limits.
 */
#include "ContractRules.h"

#include "util/Numbers.h"

namespace kaden::contract {

const QStringList& recordFields() {
    // Built on the first call and shared afterwards, so the returned reference stays valid for the
    // callers.
    static const QStringList fields = {
        QStringLiteral("idnow"), QStringLiteral("sibid"), QStringLiteral("tnenw"), QStringLiteral("ttuki"),
        QStringLiteral("tniti"), QStringLiteral("tname"), QStringLiteral("sumai"), QStringLiteral("yubin"),
        QStringLiteral("denwa"), QStringLiteral("kanri"), QStringLiteral("snenw"), QStringLiteral("stuki"),
        QStringLiteral("sniti"), QStringLiteral("fkana"), QStringLiteral("bikou"), QStringLiteral("maker"),
        QStringLiteral("hinme"), QStringLiteral("keisi"), QStringLiteral("seiba"), QStringLiteral("kinga"),
        QStringLiteral("honen"), QStringLiteral("hokin"), QStringLiteral("hnitn"), QStringLiteral("hnitt"),
        QStringLiteral("hniti"), QStringLiteral("hoyuu"), QStringLiteral("hoyut"), QStringLiteral("hoyun"),
        QStringLiteral("yobia"), QStringLiteral("yobib"), QStringLiteral("yobic"), QStringLiteral("yobid"),
        QStringLiteral("yobie"), QStringLiteral("yobif"), QStringLiteral("yobig"), QStringLiteral("yobih"),
        QStringLiteral("yobii"), QStringLiteral("yobij"), QStringLiteral("yobi1"), QStringLiteral("yobi2"),
        QStringLiteral("yobi3"), QStringLiteral("yobi4"), QStringLiteral("yobi5"), QStringLiteral("yobi6"),
        QStringLiteral("yobi7"), QStringLiteral("yobi8"), QStringLiteral("yobi9"),
    };
    return fields;
}

// On 10 January the year stays empty and the month is "1"; on 5 March the year is filled and the
// month stays empty. The month is matched as text, so January has to arrive as "1" without a
// leading zero.
DateDefaults dateDefaults(const QString& year, const QString& mon, const QString& mday) {
    const double day = num(mday);
    DateDefaults d;
    if (!(mon == QLatin1String("1") && day < 15)) d.year = year;
    if (!(day < 10)) d.month = mon;
    return d;
}

// The checks run in order and the first one that fails gives the text. The month checks look at
// the application month, not at the start month.
QString dateWindowRefusal(const QString& snenw, const QString& stuki, const QString& hnitn,
                          const QString& year, const QString& mon, const QString& startnen) {
    const double appYear = num(snenw);
    const double appMonth = num(stuki);
    const double startYear = num(hnitn);
    const double y = num(year);
    const double m = num(mon);
    const double s = num(startnen);
    if (appYear < s || startYear < s) return QStringLiteral("申込み、または保証開始年度を確認してください。");
    if (appYear < y - 1 || startYear < y - 1) return QStringLiteral("二年前の登録はできません。");
    // In May the earliest month accepted is 3. In January and February the bound is zero or below,
    // so this check refuses no real month.
    if (appMonth < m - 2) return QStringLiteral("二か月より前の月には登録できません");
    // A later month passes only as November or December of last year, which
    // a store may still register in January.
    if (appMonth > m && !(appYear == y - 1 && appMonth > 10))
        return QStringLiteral("先の月には登録できません");
    return QString();
}

// An unset or zero window means no time limit, so the reward is paid. Otherwise the end is
// exclusive: with 30 days, a difference of 2,591,999 seconds gives "1" and 2,592,000 gives "0".
QString henkinsuru(const QString& setuyobiz, const QString& zikoku, const QString& uyobi6) {
    if (setuyobiz.isEmpty() || setuyobiz == QLatin1String("0")) return QStringLiteral("1");
    return num(zikoku) - num(uyobi6) < num(setuyobiz) * 86400 ? QStringLiteral("1") : QStringLiteral("0");
}

} // namespace kaden::contract

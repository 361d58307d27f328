#include "RefundRecord.h"

#include "util/Numbers.h"
#include "util/Text.h"

namespace kaden::refund {

namespace {

FieldRule r(const char* name, From from, const char* key = "") {
    return {QLatin1String(name), from, QLatin1String(key)};
}

QString valueOf(const FieldRule& rule, const ClaimSources& s) {
    switch (rule.from) {
    case From::form:
        return s.form(rule.key);
    case From::contract:
        return s.contract(rule.key);
    case From::setting:
        return s.setting(rule.key);
    case From::member:
        return s.member(rule.key);
    case From::freeText:
        return freeText(s.form(rule.key));
    case From::countPlusOne:
        return numText(num(s.contract(rule.key)) + 1);
    case From::repairType:
        return s.ddottisyuri;
    case From::dateText:
        return s.form(QStringLiteral("hayobim")) + QStringLiteral("年") + s.form(QStringLiteral("hayobin")) +
               QStringLiteral("月") + s.form(QStringLiteral("hayobio")) + QStringLiteral("日");
    case From::decadeOf: {
        const qsizetype colon = rule.key.indexOf(QLatin1Char(':'));
        const QString source = rule.key.left(colon);
        const QString name = rule.key.mid(colon + 1);
        return decade(source == QLatin1String("contract") ? s.contract(name) : s.form(name));
    }
    case From::logLine:
        return s.form(QStringLiteral("kanri")) + QStringLiteral("の顧客(") + s.form(QStringLiteral("tname")) +
               QStringLiteral(")さんの払戻し申請登録【") + s.kanriname + QStringLiteral("】");
    case From::empty:
        break;
    }
    return QString();
}

} // namespace

const QList<FieldRule>& recordRules() {
    static const QList<FieldRule> rules{
        r("haidnow", From::contract, "idnow"), // 1
        r("hasibid", From::form, "sibid"),
        r("hatnenw", From::setting, "year"),
        r("hattuki", From::setting, "mon"),
        r("hatniti", From::setting, "mday"), // 5
        r("hatname", From::form, "tname"),
        r("hasumai", From::form, "sumai"),
        r("hayubin", From::contract, "yubin"),
        r("hadenwa", From::form, "denwa"),
        r("hakanri", From::form, "kanri"), // 10
        r("hasnenw", From::form, "snenw"),
        r("hastuki", From::form, "stuki"),
        r("hasniti", From::form, "sniti"),
        r("hafkana", From::contract, "fkana"),
        r("habikou", From::contract, "bikou"), // 15
        r("hamaker", From::form, "maker"),
        r("hahinme", From::form, "hinme"),
        r("hakeisi", From::form, "keisi"),
        r("haseiba", From::form, "seiba"),
        r("hakinga", From::form, "kinga"), // 20
        r("hahonen", From::form, "honen"),
        r("hahokin", From::form, "hokin"),
        r("hahnitn", From::form, "hnitn"),
        r("hahnitt", From::form, "hnitt"),
        r("hahniti", From::form, "hniti"), // 25
        r("hahoyuu", From::form, "hoyuu"),
        r("hahoyut", From::form, "hoyut"),
        r("hahoyun", From::form, "hoyun"),
        r("hayobia", From::form, "yobia"),
        r("hayobib", From::form, "yobib"), // 30
        r("hayobic", From::contract, "yobic"),
        r("hayobid", From::contract, "yobid"),
        r("hayobie", From::contract, "yobie"),
        r("hayobif", From::countPlusOne, "yobif"),
        r("hayobig", From::freeText, "hayobig"), // 35
        r("hayobih", From::freeText, "hayobih"),
        r("hayobii", From::form, "hayobii"),
        r("hayobij", From::form, "hayobij"),
        r("hayobi1", From::form, "hayobi1"),
        r("hayobi2", From::form, "hayobi2"), // 40
        r("hayobi3", From::form, "hayobi3"),
        r("hayobi4", From::repairType),
        r("hayobi5", From::form, "hayobi5"),
        r("hayobi6", From::freeText, "hayobi6"),
        r("hayobi7", From::freeText, "hayobi7"), // 45
        r("hayobi8", From::form, "hayobi8"),
        r("hayobi9", From::form, "hayobi9"),
        r("hayobik", From::form, "hayobik"),
        r("hayobil", From::empty),
        r("hayobim", From::form, "hayobim"), // 50
        r("hayobin", From::form, "hayobin"),
        r("hayobio", From::form, "hayobio"),
        r("hayobip", From::form, "hayobip"),
        r("hayobiq", From::form, "hayobiq"),
        r("hayobir", From::empty), // 55
        r("hayobis", From::member, "kaishibu"),
        r("hayobit", From::form, "yobihx"),
        r("hayobiu", From::dateText),
        r("hayobiv", From::empty), // 59
    };
    return rules;
}

const QList<FieldRule>& trailingRules() {
    static const QList<FieldRule> rules{
        r("maesnenw", From::contract, "snenw"),
        r("maestuki", From::contract, "stuki"),
        r("maejyunhkin", From::contract, "yobic"),
        r("maehokin", From::contract, "hokin"),
        r("maenen", From::decadeOf, "contract:snenw"),
        r("imanen", From::decadeOf, "form:hayobim"),
        r("maemaintesu", From::contract, "yobid"),
        r("maesubtesu", From::contract, "yobie"),
        r("kaiyubin", From::member, "kaiyubin"),
        r("kaidenwa", From::member, "kaidenwa"),
        r("email", From::member, "email"),
        r("faxno", From::member, "faxno"),
        r("pcfax", From::member, "pcfax"),
        r("logdata", From::logLine),
        r("idnowa", From::contract, "idnow"),
        r("nenwa", From::form, "snenw"),
        r("tukiwa", From::form, "stuki"),
        r("nitiwa", From::form, "sniti"),
        r("newnenwa", From::form, "hayobim"),
        r("newtukiwa", From::form, "hayobin"),
        r("newnitiwa", From::form, "hayobio"),
    };
    return rules;
}

QStringList recordFields() {
    QStringList names;
    for (const FieldRule& rule : recordRules())
        names.append(rule.name);
    return names;
}

QList<QPair<QString, QString>> claimPairs(const ClaimSources& s) {
    QList<QPair<QString, QString>> pairs;
    for (const QList<FieldRule>* rules : {&recordRules(), &trailingRules()})
        for (const FieldRule& rule : *rules)
            pairs.append({rule.name, valueOf(rule, s)});
    return pairs;
}

} // namespace kaden::refund

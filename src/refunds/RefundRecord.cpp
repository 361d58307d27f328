/*
 * Builds the name and value pairs of a refund claim from two ordered rule tables. The tables are
 * written as runs of fields sharing one source; rulesOf expands them into flat lists on first use,
 * and the lists then stay for the life of the process. claimPairs walks the record table, then the
 * trailing one, and valueOf fetches or derives each value through the lookups in ClaimSources. No
 * claim data is kept here between calls, and the order of the table entries is the order of the
 * pairs.
 */
#include "RefundRecord.h"

#include "util/Numbers.h"
#include "util/Text.h"

namespace kaden::refund {

namespace {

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
    // A contract count of 2 is sent as 3.
    case From::countPlusOne:
        return numText(num(s.contract(rule.key)) + 1);
    case From::repairType:
        return s.ddottisyuri;
    case From::dateText:
        return s.form(QStringLiteral("hayobim")) + QStringLiteral("年") + s.form(QStringLiteral("hayobin")) +
               QStringLiteral("月") + s.form(QStringLiteral("hayobio")) + QStringLiteral("日");
    // The key holds a source and a field: "contract:snenw" has its colon at 8, giving source
    // "contract" and name "snenw". A prefix other than "contract" reads the form.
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

// A table is runs of fields from one source, in the order they are sent;
// each field is "name:key", or just "name" where the key is the name.
struct Run {
    From from;
    // The list only refers to an array that lives until the rulesOf call ends, so a Run must not
    // be stored; rulesOf copies the texts into QString.
    std::initializer_list<const char*> fields;
};

QList<FieldRule> rulesOf(std::initializer_list<Run> runs) {
    QList<FieldRule> rules;
    for (const Run& run : runs)
        for (const char* field : run.fields) {
            const QString f = QLatin1String(field);
            // Splitting at the first colon alone lets a key carry its own: "maenen:contract:snenw"
            // becomes name "maenen" and key "contract:snenw".
            const qsizetype colon = f.indexOf(QLatin1Char(':'));
            // Without a colon the index is -1, and left(-1) answers the whole text, so "hayobig"
            // serves as both name and key.
            rules.append({f.left(colon), run.from, colon < 0 ? f : f.mid(colon + 1)});
        }
    return rules;
}

} // namespace

const QList<FieldRule>& recordRules() {
    static const QList<FieldRule> rules = rulesOf({
        {From::contract, {"haidnow:idnow"}}, // 1
        {From::form, {"hasibid:sibid"}},
        {From::setting, {"hatnenw:year", "hattuki:mon", "hatniti:mday"}}, // 3-5
        {From::form, {"hatname:tname", "hasumai:sumai"}},
        {From::contract, {"hayubin:yubin"}},
        {From::form, {"hadenwa:denwa", "hakanri:kanri", "hasnenw:snenw", "hastuki:stuki", "hasniti:sniti"}}, // 9-13
        {From::contract, {"hafkana:fkana", "habikou:bikou"}},
        {From::form, {"hamaker:maker", "hahinme:hinme", "hakeisi:keisi", "haseiba:seiba", "hakinga:kinga", // 16-20
                      "hahonen:honen", "hahokin:hokin", "hahnitn:hnitn", "hahnitt:hnitt", "hahniti:hniti",
                      "hahoyuu:hoyuu", "hahoyut:hoyut", "hahoyun:hoyun", "hayobia:yobia", "hayobib:yobib"}}, // -30
        {From::contract, {"hayobic:yobic", "hayobid:yobid", "hayobie:yobie"}},
        {From::countPlusOne, {"hayobif:yobif"}},
        {From::freeText, {"hayobig", "hayobih"}}, // 35-36
        {From::form, {"hayobii", "hayobij", "hayobi1", "hayobi2", "hayobi3"}},
        {From::repairType, {"hayobi4"}},
        {From::form, {"hayobi5"}},
        {From::freeText, {"hayobi6", "hayobi7"}}, // 44-45
        {From::form, {"hayobi8", "hayobi9", "hayobik"}},
        {From::empty, {"hayobil"}},
        {From::form, {"hayobim", "hayobin", "hayobio", "hayobip", "hayobiq"}}, // 50-54
        {From::empty, {"hayobir"}},
        {From::member, {"hayobis:kaishibu"}},
        {From::form, {"hayobit:yobihx"}},
        {From::dateText, {"hayobiu"}},
        {From::empty, {"hayobiv"}}, // 59
    });
    return rules;
}

// nenwa, tukiwa and nitiwa come from the form, while maesnenw and maestuki take the contract's
// values for the same keys.
const QList<FieldRule>& trailingRules() {
    static const QList<FieldRule> rules = rulesOf({
        {From::contract, {"maesnenw:snenw", "maestuki:stuki", "maejyunhkin:yobic", "maehokin:hokin"}},
        {From::decadeOf, {"maenen:contract:snenw", "imanen:form:hayobim"}},
        {From::contract, {"maemaintesu:yobid", "maesubtesu:yobie"}},
        {From::member, {"kaiyubin", "kaidenwa", "email", "faxno", "pcfax"}},
        {From::logLine, {"logdata"}},
        {From::contract, {"idnowa:idnow"}},
        {From::form, {"nenwa:snenw", "tukiwa:stuki", "nitiwa:sniti", "newnenwa:hayobim", "newtukiwa:hayobin",
                      "newnitiwa:hayobio"}},
    });
    return rules;
}

QStringList recordFields() {
    QStringList names;
    for (const FieldRule& rule : recordRules())
        names.append(rule.name);
    return names;
}

// A field with an empty value still gets its pair, so the number and order of the pairs do not
// depend on what was entered.
QList<QPair<QString, QString>> claimPairs(const ClaimSources& s) {
    QList<QPair<QString, QString>> pairs;
    for (const QList<FieldRule>* rules : {&recordRules(), &trailingRules()})
        for (const FieldRule& rule : *rules)
            pairs.append({rule.name, valueOf(rule, s)});
    return pairs;
}

} // namespace kaden::refund

/*
 * Holds the field and setting names that other code walks to build SQL, requests and replies. Each
 * list is built on first use and handed out by reference for the life of the process. A name added
 * to a record list must therefore exist as a column wherever that list is turned into SQL.
 */
#include "Records.h"

namespace records {

const QStringList& contractFields() {
    static const QStringList fields{"idnow", "sibid", "tnenw", "ttuki", "tniti", "tname", "sumai", "yubin",
                                    "denwa", "kanri", "snenw", "stuki", "sniti", "fkana", "bikou", "maker",
                                    "hinme", "keisi", "seiba", "kinga", "honen", "hokin", "hnitn", "hnitt",
                                    "hniti", "hoyuu", "hoyut", "hoyun", "yobia", "yobib", "yobic", "yobid",
                                    "yobie", "yobif", "yobig", "yobih", "yobii", "yobij", "yobi1", "yobi2",
                                    "yobi3", "yobi4", "yobi5", "yobi6", "yobi7", "yobi8", "yobi9"};
    return fields;
}

// `uspass` is listed because it travels with the record, but the member read answers it empty and
// create() and setField() pass over it.
const QStringList& memberFields() {
    static const QStringList fields{
        "userid", "uspass", "usname", "uyubin", "usumai", "udenwa", "ufaxno", "uemail", "uyobia", "utanto",
        "uyobi3", "uyobi4", "uyobih", "uyobig", "uyobib", "uyobic", "uyobid", "uyobie", "uyobif", "uyobi5",
        "uyobil", "uyobim", "uyobij", "uyobik", "uyobi1", "uyobi2", "uyobi6", "uyobi7", "uyobi8", "uyobi9"};
    return fields;
}

// `uyobi5` is left out on purpose: the member update derives it from `uyobib`, so a value sent by
// the client is ignored.
const QStringList& memberChangeableFields() {
    static const QStringList fields{"userid", "usname", "uyubin", "usumai", "udenwa", "ufaxno",
                                    "uemail", "uyobia", "utanto", "uyobi3", "uyobi4", "uyobih",
                                    "uyobig", "uyobib", "uyobic", "uyobid", "uyobie", "uyobif"};
    return fields;
}

// Starts with the contract fields in their order, each with "ha" in front, then adds `hayobik` to
// `hayobiv`. The meaning does not always carry over: `hayobi8` is the year of the repair date
// here. file() stores every name as a column and approve() reads them all back.
const QStringList& refundFields() {
    static const QStringList fields{
        "haidnow", "hasibid", "hatnenw", "hattuki", "hatniti", "hatname", "hasumai", "hayubin", "hadenwa",
        "hakanri", "hasnenw", "hastuki", "hasniti", "hafkana", "habikou", "hamaker", "hahinme", "hakeisi",
        "haseiba", "hakinga", "hahonen", "hahokin", "hahnitn", "hahnitt", "hahniti", "hahoyuu", "hahoyut",
        "hahoyun", "hayobia", "hayobib", "hayobic", "hayobid", "hayobie", "hayobif", "hayobig", "hayobih",
        "hayobii", "hayobij", "hayobi1", "hayobi2", "hayobi3", "hayobi4", "hayobi5", "hayobi6", "hayobi7",
        "hayobi8", "hayobi9", "hayobik", "hayobil", "hayobim", "hayobin", "hayobio", "hayobip", "hayobiq",
        "hayobir", "hayobis", "hayobit", "hayobiu", "hayobiv"};
    return fields;
}

// The calendar keys among these are filled from the server's clock when the site has no value, and
// an empty `mapd` or `mape` is not sent.
const QStringList& clientSettingKeys() {
    static const QStringList keys{
        "ango",        "maintitle",   "mapd",       "mape",          "tokumes",     "tokuurl",
        "airversion",  "airfilename", "systemlock", "useridwa",      "host",        "year",
        "startnen",    "mon",         "mday",       "zikoku",        "setuyobie",   "syokiwa",
        "setuyobiy",   "setuyobia",   "setuyobib",  "ginmeihyouzi",  "youbicheck1", "sinasu",
        "youbicheck2", "setuyobic",   "setuyobid",  "maetime",       "syouhizei",   "syouhizeiritu",
        "setuyobiz",   "denpyouc",    "seikyuon",   "zenzituseigen", "csvmainsaki", "ginmei",
        "syamei"};
    return keys;
}

// setuyomu also sends any stored setting found in neither list, so a new private setting must be
// named here or clients receive it.
const QStringList& serverSettingKeys() {
    // clientango: the code the client sends before it knows any setting;
    // sessionidle: seconds a session may stay unused, sessionlife: seconds it
    // may last at all (Sessions.h); noticemailto: the operator's addresses the
    // mail script sends to besides the member's own (MailScript.cpp).
    static const QStringList keys{"clientango", "sessionidle", "sessionlife", "noticemailto"};
    return keys;
}

// Each name is also in contractFields().
const QStringList& searchableContractFields() {
    static const QStringList fields{"yobia", "tname", "fkana", "denwa", "yubin", "hinme"};
    return fields;
}

} // namespace records

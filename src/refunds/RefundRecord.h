#pragma once
#include "util/Export.h"
#include "RefundComputation.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// The refund record: the 59 fields of one refund claim (haidnow ... hayobiv)
// that kaiinharaitouroku sends and that the reads of one claim answer, and
// the fields the registration sends after it.
namespace kaden::refund {

// Where a field's value comes from when a claim is filed.
enum class From {
    form,         // the screen's field `key` as it shows
    contract,     // the loaded contract record's field `key`
    setting,      // the settings map
    member,       // the main menu's member values
    freeText,     // form field `key`, "&" and "=" sent as "＆" and "＝"
    countPlusOne, // contract field `key` as a number, plus one (this claim included)
    repairType,   // ddottisyuri
    dateText,     // hayobim + "年" + hayobin + "月" + hayobio + "日"
    decadeOf,     // decade of the source in `key` ("form:" or "contract:" prefix)
    logLine,      // the activity line of the claim
    empty,        // "" (the server gives it, or it is not used)
};

struct FieldRule {
    QString name;
    From from;
    QString key;
};

// The 59 record fields in the order they are sent, with their sources.
KADEN_EXPORT const QList<FieldRule>& recordRules();
// The fields sent after the record, in order (end=end is the channel's).
KADEN_EXPORT const QList<FieldRule>& trailingRules();
// Just the 59 names.
KADEN_EXPORT QStringList recordFields();

// What a claim is built from.
struct ClaimSources {
    Lookup form;     // the registration form
    Lookup contract; // the contract record read with keiyakukobetuyomu
    Lookup setting;  // settings map
    Lookup member;   // kaishibu, kaiyubin, kaidenwa, email, faxno, pcfax
    QString ddottisyuri;
    QString kanriname; // name of the logged-in member
};

// The pairs of kaiinharaitouroku after dameda, command and ango: the record
// walked in order, then the trailing fields. The decades are formed now.
KADEN_EXPORT QList<QPair<QString, QString>> claimPairs(const ClaimSources& s);

} // namespace kaden::refund

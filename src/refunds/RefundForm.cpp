/*
 * Defines the form shared by the refund screens and how its fields are tied to stored records and
 * date lists. table() builds the entries from a screen's reach and button labels. When a stored
 * claim is shown, contractFields() with recordNameOf() and claimFields() say which reply value
 * goes into which field. fillDateLists() then loads the six date lists, and dateCopies() says
 * where a choice from each of them is written.
 */
#include "RefundForm.h"

#include "app/Fields.h"
#include "app/FormBuilders.h"

namespace kaden::refundform {

namespace {

// The first three lists belong to the application date, the three ending in x to the repair
// request date. RefundFormView places them by the same names written out, so a rename has to be
// made there too.
const QString kYear = QStringLiteral("nencombob");
const QString kMonth = QStringLiteral("tukicomboa");
const QString kDay = QStringLiteral("niticomboa");
const QString kRequestYear = QStringLiteral("nencombobx");
const QString kRequestMonth = QStringLiteral("tukicomboax");
const QString kRequestDay = QStringLiteral("niticomboax");

} // namespace

// The entries are appended in tab order, so moving one changes how the keyboard walks the form.
// RefundFormView finds its widgets and labels by these names and does its own placing, so an entry
// added here also needs a place there.
FormTable table(const RefundReach& reach, const Buttons& buttons) {
    using namespace form;
    const QString digits = QStringLiteral("0-9");
    // With eight digits each, three costs of 99,999,999 add up to 299,999,997, which still has
    // nine digits.
    auto cost = [&](const char* name, const char* label) {
        // Costs are typed as plain digits: the input method goes off while focused.
        return text(QLatin1String(name), QString::fromUtf8(label), digits, kCostDigits, kTyped, true);
    };
    // For amounts that keisan or a stored record fills in, hence kFilled where the costs have
    // kTyped.
    auto computed = [&](const char* name, const char* label) {
        return text(QLatin1String(name), QString::fromUtf8(label), digits, 0, kFilled);
    };
    // A date's year, month and day, each named with its date for a screen reader.
    auto date = [&](const char* name, const char* label, int length, const char* spoken) {
        // The length is 4 for a year and 2 for a month or day. The year's label names the whole
        // date while the others read just 月 or 日, so the spoken name has to say which date they
        // belong to.
        return datePart(text(QLatin1String(name), QString::fromUtf8(label), digits, length, kFilled),
                        QString::fromUtf8(spoken), length);
    };
    // The list gets an empty label, so its purpose is given by the spoken name.
    auto picker = [&](const QString& name, int rows, const char* spoken) {
        return spokenAs(list(name, QString(), rows), QString::fromUtf8(spoken));
    };
    // The contract has three dates whose month and day labels are the same, 月 and 日; the spoken
    // name tells them apart.
    auto shownPart = [&](const char* name, const char* label, const char* spoken) {
        return spokenAs(shown(QLatin1String(name), QString::fromUtf8(label)), QString::fromUtf8(spoken));
    };

    FormTable t;
    // The claim in tab order.
    t << text("hayobig", "修理内容") << text("hayobih", "部品名") << cost("hayobii", "部品代")
      << cost("hayobij", "技術料") << cost("hayobi1", "出張費") << computed("hayobi2", "修理費小計")
      << computed("hayobip", "消費税") << computed("hayobi5", "手数料")
      << computed("hayobiq", "手数料込み合計") << computed("hayobi3", "保証適用額")
      << text("hayobi6", "メモ1") << text("hayobi7", "メモ2");
    // The repair request date and the refund application date with their lists.
    t << date("hayobi8", "修理依頼日", 4, "修理依頼日 年") << date("hayobi9", "月", 2, "修理依頼日 月")
      << date("hayobik", "日", 2, "修理依頼日 日") << picker(kRequestYear, 6, "修理依頼日 年を選ぶ")
      << picker(kRequestMonth, 8, "修理依頼日 月を選ぶ")
      << picker(kRequestDay, reach.dayPickerRows, "修理依頼日 日を選ぶ");
    t << date("hayobim", "払戻し申請日", 4, "払戻し申請日 年") << date("hayobin", "月", 2, "払戻し申請日 月")
      << date("hayobio", "日", 2, "払戻し申請日 日") << picker(kYear, 6, "払戻し申請日 年を選ぶ")
      << picker(kMonth, 8, "払戻し申請日 月を選ぶ") << picker(kDay, reach.dayPickerRows, "払戻し申請日 日を選ぶ");
    // The view and fillForm test this same flag before they use hayobiu; the three checks have to
    // stay in step.
    if (reach.showsApplicationDateText) t << shown("hayobiu", "申請日");
    // The pickers and the repair-type selector.
    if (reach.repairContentPicker) t << list("syuuricombo", "修理内容を選ぶ", reach.repairPickerRows);
    t << list("zyumokucombo", "部品名を選ぶ", reach.partsPickerRows);
    // The view matches these names with those from RepairTypeSelector::buttons() to highlight the
    // chosen type.
    t << button("makerbutton", "メーカー修理") << button("hanbaibutton", "販売店修理");

    // The contract, shown as it is stored.
    t << shown("yobia", "保証書番号") << shown("tname", "お客様名") << shown("sumai", "住所")
      << shown("denwa", "電話番号") << shownPart("snenw", "契約申込日", "契約申込日 年")
      << shownPart("stuki", "月", "契約申込日 月") << shownPart("sniti", "日", "契約申込日 日") << shown("hinme", "商品名") << shown("maker", "メーカー")
      << shown("keisi", "型式") << shown("seiba", "製造番号") << shown("kinga", "購入価格")
      << shown("honen", "保証期間") << shown("hokin", "保証料") << shownPart("hnitn", "保証開始日", "保証開始日 年")
      << shownPart("hnitt", "月", "保証開始日 月") << shownPart("hniti", "日", "保証開始日 日")
      << shownPart("hoyuu", "保証終了日", "保証終了日 年") << shownPart("hoyut", "月", "保証終了日 月")
      << shownPart("hoyun", "日", "保証終了日 日") << shown("yobib", "補足") << shown("bikou", "備考")
      << shown("yobihx", "残り保証額") << shown("kanri", "会員名") << shown("sibid", "会員ID");

    t << button("keisanbutton", "計算") << button("jikkoubutton", buttons.first);
    // An empty second label leaves delbutton out of the table altogether; the view checks for the
    // missing widget before styling it.
    if (!buttons.second.isEmpty()) t << button("delbutton", buttons.second);
    t << button("cancelbutton", "閉じる");
    return t;
}

// Each name here is read from the record with "ha" before it, so a new one needs such a copy in
// the record. yobihx, kanri and sibid are left out because the detail screen sets them separately.
const QStringList& contractFields() {
    static const QStringList f = {"tname", "sumai", "denwa", "snenw", "stuki", "sniti", "bikou", "maker",
                                  "hinme", "keisi", "seiba", "kinga", "honen", "hokin", "hnitn", "hnitt",
                                  "hniti", "hoyuu", "hoyut", "hoyun", "yobia", "yobib"};
    return f;
}

// hayobi4 is not listed because it has no text field: the detail screen passes it to the
// repair-type selector. hayobiu is set apart from these, as not every screen has it.
const QStringList& claimFields() {
    static const QStringList f = {"hayobig", "hayobih", "hayobii", "hayobij", "hayobi1", "hayobi2",
                                  "hayobip", "hayobi5", "hayobiq", "hayobi3", "hayobi6", "hayobi7",
                                  "hayobi8", "hayobi9", "hayobik", "hayobim", "hayobin", "hayobio"};
    return f;
}

QString recordNameOf(const QString& contractField) {
    // The record keeps its own copy of the contract, each name with "ha" before it.
    return QStringLiteral("ha") + contractField;
}

// Maps each list to the text field its choice goes into: a month picked in tukicomboax lands in
// hayobi9, one picked in tukicomboa in hayobin.
const pickers::ChoiceCopies& dateCopies() {
    static const pickers::ChoiceCopies c = {
        {kYear, {QStringLiteral("hayobim")}},         {kMonth, {QStringLiteral("hayobin")}},
        {kDay, {QStringLiteral("hayobio")}},          {kRequestYear, {QStringLiteral("hayobi8")}},
        {kRequestMonth, {QStringLiteral("hayobi9")}}, {kRequestDay, {QStringLiteral("hayobik")}},
    };
    return c;
}

void fillDateLists(Fields& form, const QString& kotoshi, const QString& startnen) {
    for (const QString& y : {kYear, kRequestYear})
        form.setItems(y, pickers::yearItems(kotoshi, startnen));
    for (const QString& m : {kMonth, kRequestMonth})
        form.setItems(m, pickers::monthItems());
    for (const QString& d : {kDay, kRequestDay})
        form.setItems(d, pickers::dayItems());
    // Walks the keys of dateCopies(), so the reset covers the six lists filled above. It comes
    // after the items are set, and the date text fields are not touched here.
    for (const auto& [list, targets] : dateCopies())
        form.setIndex(list, 0);
}

} // namespace kaden::refundform

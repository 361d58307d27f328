#include "RefundForm.h"

#include "app/Fields.h"
#include "app/FormBuilders.h"

namespace kaden::refundform {

namespace {

const QString kYear = QStringLiteral("nencombob");
const QString kMonth = QStringLiteral("tukicomboa");
const QString kDay = QStringLiteral("niticomboa");
const QString kRequestYear = QStringLiteral("nencombobx");
const QString kRequestMonth = QStringLiteral("tukicomboax");
const QString kRequestDay = QStringLiteral("niticomboax");

} // namespace

FormTable table(const RefundReach& reach, const Buttons& buttons) {
    using namespace form;
    const QString digits = QStringLiteral("0-9");
    auto cost = [&](const char* name, const char* label) {
        // Costs are typed as plain digits: the input method goes off while focused.
        return text(QLatin1String(name), QString::fromUtf8(label), digits, 0, kTyped, true);
    };
    auto computed = [&](const char* name, const char* label) {
        return text(QLatin1String(name), QString::fromUtf8(label), digits, 0, kFilled);
    };
    auto date = [&](const char* name, const char* label, int length) {
        return text(QLatin1String(name), QString::fromUtf8(label), digits, length, kFilled);
    };

    FormTable t;
    // The claim in tab order.
    t << text("hayobig", "修理内容") << text("hayobih", "部品名") << cost("hayobii", "部品代")
      << cost("hayobij", "技術料") << cost("hayobi1", "出張費") << computed("hayobi2", "修理費小計")
      << computed("hayobip", "消費税") << computed("hayobi5", "手数料")
      << computed("hayobiq", "手数料込み合計") << computed("hayobi3", "保証適用額")
      << text("hayobi6", "メモ1") << text("hayobi7", "メモ2");
    // The repair request date and the refund application date with their lists.
    t << date("hayobi8", "修理依頼日", 4) << date("hayobi9", "月", 2) << date("hayobik", "日", 2)
      << list(kRequestYear, QString(), 6) << list(kRequestMonth, QString(), 8)
      << list(kRequestDay, QString(), reach.dayPickerRows);
    t << date("hayobim", "払戻し申請日", 4) << date("hayobin", "月", 2) << date("hayobio", "日", 2)
      << list(kYear, QString(), 6) << list(kMonth, QString(), 8)
      << list(kDay, QString(), reach.dayPickerRows);
    if (reach.showsApplicationDateText) t << shown("hayobiu", "申請日");
    // The pickers and the repair-type selector.
    if (reach.repairContentPicker) t << list("syuuricombo", "修理内容を選ぶ", reach.repairPickerRows);
    t << list("zyumokucombo", "部品名を選ぶ", reach.partsPickerRows);
    t << button("makerbutton", "メーカー修理") << button("hanbaibutton", "販売店修理");

    // The contract, shown as it is stored.
    t << shown("yobia", "保証書番号") << shown("tname", "お客様名") << shown("sumai", "住所")
      << shown("denwa", "電話番号") << shown("snenw", "契約申込日") << shown("stuki", "月")
      << shown("sniti", "日") << shown("hinme", "商品名") << shown("maker", "メーカー")
      << shown("keisi", "型式") << shown("seiba", "製造番号") << shown("kinga", "購入価格")
      << shown("honen", "保証期間") << shown("hokin", "保証料") << shown("hnitn", "保証開始日")
      << shown("hnitt", "月") << shown("hniti", "日") << shown("hoyuu", "保証終了日") << shown("hoyut", "月")
      << shown("hoyun", "日") << shown("yobib", "補足") << shown("bikou", "備考")
      << shown("yobihx", "残り保証額") << shown("kanri", "会員名") << shown("sibid", "会員ID");

    t << button("keisanbutton", "計算") << button("jikkoubutton", buttons.first);
    if (!buttons.second.isEmpty()) t << button("delbutton", buttons.second);
    t << button("cancelbutton", "閉じる");
    return t;
}

const QStringList& contractFields() {
    static const QStringList f = {"tname", "sumai", "denwa", "snenw", "stuki", "sniti", "bikou", "maker",
                                  "hinme", "keisi", "seiba", "kinga", "honen", "hokin", "hnitn", "hnitt",
                                  "hniti", "hoyuu", "hoyut", "hoyun", "yobia", "yobib"};
    return f;
}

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
    for (const auto& [list, targets] : dateCopies())
        form.setIndex(list, 0);
}

} // namespace kaden::refundform

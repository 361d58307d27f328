#pragma once
#include "util/Export.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>

// The refund amount of a claim, its handling fee and totals, the repair-type
// selector, the two pickers and the guarantee checks. The registration, the
// refund detail and the application detail of the confirmation module all
// compute through this one class; what differs between them is a RefundReach.
namespace kaden {

class Fields;

namespace refund {
// A named value: a setting, a field of a reply or of a record ("" when absent).
using Lookup = std::function<QString(const QString& name)>;
} // namespace refund

// Colour of every refusal the refund screens give.
inline constexpr quint32 kRefundRefusedRgb = 0xFF3300;

// How a screen forms the remaining guarantee shown in yobihx.
enum class GuaranteeRule {
    contract,    // registration: contract kinga - contract yobih
    storedClaim, // refund detail: hakinga - (ruikeimodoshi - the claim's own hayobi3)
    whenFiled,   // application detail: the stored hayobit
};

// What one refund screen does differently.
struct KADEN_EXPORT RefundReach {
    GuaranteeRule guarantee = GuaranteeRule::contract;
    // The repair type can be chosen (registration) or only shows the stored one.
    bool selectableRepairType = false;
    // The repair-content picker syuuricombo (registration only).
    bool repairContentPicker = false;
    // Rows the lists open with.
    int partsPickerRows = 20;  // zyumokucombo
    int repairPickerRows = 20; // syuuricombo
    int dayPickerRows = 10;    // niticomboa, niticomboax
    // The application date as one text (hayobiu) is shown.
    bool showsApplicationDateText = false;
    // Text size of the red delete / withdraw button, 0 where there is none.
    int secondButtonTextSize = 0;

    static const RefundReach& registration();      // modoshimc
    static const RefundReach& detail();            // hahyouzimc of the refund history
    static const RefundReach& applicationDetail(); // hahyouzimc of the confirmation module
};

// What the remaining guarantee is formed from; each rule reads its own part.
struct GuaranteeSource {
    QString kinga, yobih;     // contract: the loaded contract record
    QString hakinga, hayobi3; // storedClaim: the stored refund record
    QString ruikeimodoshi;    // storedClaim: refunds recorded on the contract, from the history list
    QString hayobit;          // whenFiled: the stored refund record
};

// Repair type kept in the screen's ddottisyuri and sent as hayobi4.
enum class RepairType { none, store, maker }; // "", "0", "1"

// The repair-type selector, a small panel of two buttons. In its selectable
// form a choice sets the type and may recompute; in its display form it
// follows the stored hayobi4 and its buttons do nothing.
class KADEN_EXPORT RepairTypeSelector {
public:
    struct Button {
        QString name;  // makerbutton, hanbaibutton
        QString label; // "メーカー修理", "販売店修理"
        bool chosen = false;
        bool active = false; // reacts to a press
    };

    explicit RepairTypeSelector(bool selectable) : m_selectable(selectable) {}

    bool selectable() const { return m_selectable; }
    // The screen opens: no type chosen.
    void reset() { m_type = RepairType::none; }
    // Display form: "1" is a maker repair, anything else a store repair.
    void showStored(const QString& hayobi4);
    // Pointer-down on a button. True when the type was taken (selectable form only).
    bool press(RepairType type);

    RepairType type() const { return m_type; }
    // ddottisyuri: "", "0" or "1".
    QString ddottisyuri() const;
    // The two buttons as the view shows them, maker repair first.
    QList<Button> buttons() const;

    // "メーカー修理" when hayobi4 is "1", else "販売店修理" (list rows too).
    static QString repairText(const QString& hayobi4);

private:
    bool m_selectable;
    RepairType m_type = RepairType::none;
};

// A combo box that appends its choices to a free text, each item ended by "■".
class KADEN_EXPORT RefundPicker {
public:
    RefundPicker(QString caption, QString field, int rows)
        : m_caption(std::move(caption)), m_field(std::move(field)), m_rows(rows) {}

    // zyumokucombo: "部品名", appends to hayobih. syuuricombo: "修理内容", to hayobig.
    static RefundPicker parts(const RefundReach& reach);
    static RefundPicker repairs(const RefundReach& reach);

    // Items of the buhinyomu reply: count key and item key with 1..count
    // appended (total/zyumoku, syuuritotal/syuuri); a missing count is 0.
    void setFromReply(const refund::Lookup& mapyomu, const QString& countKey, const QString& itemKey);
    void setItems(const QStringList& items) { m_items = items; }

    // The caption first, then the items.
    QStringList labels() const;
    const QString& field() const { return m_field; }
    int rows() const { return m_rows; }
    // Mukaedainyu / Syuuridainyu: item index > 0 appends it with "■". Nothing
    // for the caption, an index out of range, or while the screen is busy.
    bool choose(int index, Fields& form, bool busy) const;

private:
    QString m_caption;
    QString m_field;
    int m_rows;
    QStringList m_items;
};

class KADEN_EXPORT RefundComputation {
public:
    // The settings are read at every computation: syouhizei, syouhizeiritu,
    // maetime, zenzituseigen, csvmainsaki.
    RefundComputation(const RefundReach& reach, refund::Lookup setting);

    const RefundReach& reach() const { return m_reach; }
    RepairTypeSelector& selector() { return m_selector; }
    const RepairTypeSelector& selector() const { return m_selector; }

    // keisan: hayobi2, hayobip, hayobi5 (only when a type is chosen), hayobiq
    // and hayobi3 from the three costs. A fee setting that is absent gives a
    // fee of "0"; an absent tax rate a tax of 0.
    void keisan(Fields& form) const;
    // tesukeisan, the compute button: the refusal shown, "" when it computed.
    QString tesukeisan(Fields& form) const;
    // A press on a repair-type button: the type is set and, when all three
    // costs are filled in, the amounts are computed at once.
    void pressRepairType(RepairType type, Fields& form);
    // The stored claim is shown (display form): type from hayobi4, no computing.
    void showStoredRepairType(const QString& hayobi4) { m_selector.showStored(hayobi4); }

    // yobihx of the screen's rule.
    QString remainingGuarantee(const GuaranteeSource& source) const;
    // The guarantee checks on a refund amount: "" when it passes.
    static QString guaranteeRefusal(const QString& hayobi3, const QString& remaining);

    // The register button of the registration: the entry checks, keisan,
    // the date checks on the repair request date and the guarantee checks,
    // in that order. The first refusal, "" when the claim may be sent.
    // kotoshi and mon are the settings year and mon.
    QString registerCheck(Fields& form, const QString& kotoshi, const QString& mon,
                          const GuaranteeSource& source);

    // "=" in the free texts becomes "＝" on screen before sending.
    static void markFreeTexts(Fields& form);
    // hayobig, hayobih, hayobi6, hayobi7.
    static const QStringList& freeTextFields();

private:
    RefundReach m_reach;
    refund::Lookup m_setting;
    RepairTypeSelector m_selector;
};

} // namespace kaden

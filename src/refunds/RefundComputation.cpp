/*
 * Works out the amounts of a refund claim and decides whether the claim may be registered. The
 * form is the shared state: keisan() reads the costs, the chosen repair type and the settings, and
 * writes subtotal, tax, fee and totals back into it. A press of a repair type, the calculation on
 * demand and the registration check all go through keisan(), so they agree on the figures. The
 * RefundReach presets decide whether the type can be changed and how the remaining guarantee is
 * found. Checks return a message to refuse and an empty string to go on.
 */
#include "RefundComputation.h"

#include "RefundRules.h"
#include "app/Fields.h"
#include "util/Numbers.h"
#include "util/Text.h"

#include <QRegularExpression>

#include <cmath>

namespace kaden {

namespace {

RefundReach makeRegistration() {
    RefundReach r;
    r.guarantee = GuaranteeRule::contract;
    r.selectableRepairType = true;
    r.repairContentPicker = true;
    r.partsPickerRows = 12;
    return r;
}

RefundReach makeDetail() {
    RefundReach r;
    r.guarantee = GuaranteeRule::storedClaim;
    r.secondButtonTextSize = 16;
    return r;
}

RefundReach makeApplicationDetail() {
    RefundReach r;
    r.guarantee = GuaranteeRule::whenFiled;
    r.dayPickerRows = 14;
    r.showsApplicationDateText = true;
    r.secondButtonTextSize = 14;
    return r;
}

const QString kOn = QStringLiteral("1");
const QString kMark = QStringLiteral("■");

QString f(const Fields& form, const char* name) {
    return form.value(QLatin1String(name));
}

} // namespace

// Built at the first call and kept until the program ends, so callers may hold the reference.
const RefundReach& RefundReach::registration() {
    static const RefundReach r = makeRegistration();
    return r;
}

const RefundReach& RefundReach::detail() {
    static const RefundReach r = makeDetail();
    return r;
}

const RefundReach& RefundReach::applicationDetail() {
    static const RefundReach r = makeApplicationDetail();
    return r;
}

// Repair-type selector

void RepairTypeSelector::showStored(const QString& hayobi4) {
    // Any stored value but "1", an empty one included, counts as a store repair, so after this
    // call the type is no longer none.
    m_type = hayobi4 == kOn ? RepairType::maker : RepairType::store;
}

bool RepairTypeSelector::press(RepairType type) {
    // Refusing none here means a press can switch the type but never clear it.
    if (!m_selectable || type == RepairType::none) return false;
    m_type = type;
    return true;
}

QString RepairTypeSelector::ddottisyuri() const {
    switch (m_type) {
    case RepairType::maker:
        return QStringLiteral("1");
    case RepairType::store:
        return QStringLiteral("0");
    case RepairType::none:
        break;
    }
    return QString();
}

QList<RepairTypeSelector::Button> RepairTypeSelector::buttons() const {
    return {{QStringLiteral("makerbutton"), repairText(kOn), m_type == RepairType::maker, m_selectable},
            {QStringLiteral("hanbaibutton"), repairText(QStringLiteral("0")), m_type == RepairType::store,
             m_selectable}};
}

QString RepairTypeSelector::repairText(const QString& hayobi4) {
    return hayobi4 == kOn ? QStringLiteral("メーカー修理") : QStringLiteral("販売店修理");
}

// Pickers

RefundPicker RefundPicker::parts(const RefundReach& reach) {
    return {QStringLiteral("部品名"), QStringLiteral("hayobih"), reach.partsPickerRows};
}

RefundPicker RefundPicker::repairs(const RefundReach& reach) {
    return {QStringLiteral("修理内容"), QStringLiteral("hayobig"), reach.repairPickerRows};
}

// The item keys are numbered from 1: a count of 3 reads itemKey with "1", "2" and "3" appended.
// The old items go first, so a count of 0 leaves the picker empty.
void RefundPicker::setFromReply(const refund::Lookup& mapyomu, const QString& countKey,
                                const QString& itemKey) {
    m_items.clear();
    const int total = static_cast<int>(num(mapyomu(countKey)));
    for (int n = 1; n <= total; ++n)
        m_items.append(mapyomu(itemKey + QString::number(n)));
}

QStringList RefundPicker::labels() const {
    // The caption takes index 0, which is why choose() refuses index 0 and reads item index - 1.
    return QStringList{m_caption} + m_items;
}

bool RefundPicker::choose(int index, Fields& form, bool busy) const {
    if (busy || index < 1 || index > m_items.size()) return false;
    // Picks add up instead of replacing: "A" and then "B" leave "A■B■" in an empty field.
    form.set(m_field, form.value(m_field) + m_items.at(index - 1) + kMark);
    return true;
}

// Computation

RefundComputation::RefundComputation(const RefundReach& reach, refund::Lookup setting)
    : m_reach(reach), m_setting(std::move(setting)), m_selector(reach.selectableRepairType) {}

void RefundComputation::keisan(Fields& form) const {
    // What is computed is what is sent: a cost that reached its field past
    // the field's rules (full-width digits set by an assistive tool) stands
    // as the whole yen it counts for.
    for (const char* cost : {"hayobii", "hayobij", "hayobi1"}) {
        const QString typed = f(form, cost);
        QString digits = typed;
        for (QChar& c : digits)
            if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19) c = QChar(c.unicode() - 0xFF10 + '0');
        static const QRegularExpression plain(QStringLiteral("^[0-9]*$"));
        // An empty cost matches the pattern and stays empty, so the checks for a missing cost
        // still see it after a calculation.
        if (!plain.match(digits).hasMatch()) digits = numText(std::trunc(num(digits)));
        if (digits != typed) form.set(QLatin1String(cost), digits);
    }
    const double subtotal = num(f(form, "hayobii")) + num(f(form, "hayobij")) + num(f(form, "hayobi1"));
    form.set(QStringLiteral("hayobi2"), numText(subtotal));

    double tax = 0;
    if (m_setting(QStringLiteral("syouhizei")) == kOn) {
        // Multiplied first, then divided, as the head office does.
        const double exact = subtotal * num(m_setting(QStringLiteral("syouhizeiritu"))) / 100;
        // With a subtotal of 1255 and a rate of 10, exact is 125.5: the tax is 126 when maetime is
        // "1" and 125 otherwise.
        tax = m_setting(QStringLiteral("maetime")) == kOn ? std::floor(exact + 0.5) : std::floor(exact);
    }
    form.set(QStringLiteral("hayobip"), numText(tax));

    QString feeKey;
    if (m_selector.type() == RepairType::maker) feeKey = QStringLiteral("zenzituseigen");
    if (m_selector.type() == RepairType::store) feeKey = QStringLiteral("csvmainsaki");
    // Without a chosen type hayobi5 keeps what it held, and that amount still goes into hayobiq
    // below.
    if (!feeKey.isEmpty()) {
        const QString fee = m_setting(feeKey);
        form.set(QStringLiteral("hayobi5"), fee.isEmpty() ? QStringLiteral("0") : fee);
    }

    // Must follow the fee step, since it reads hayobi5 back. Only hayobiq includes the fee: 10000
    // with tax 1000 and fee 500 gives hayobiq 11500 and hayobi3 11000.
    form.set(QStringLiteral("hayobiq"), numText(subtotal + tax + num(f(form, "hayobi5"))));
    form.set(QStringLiteral("hayobi3"), numText(num(f(form, "hayobi2")) + num(f(form, "hayobip"))));
}

// Both refusals come before keisan(), so a refused calculation leaves the form as it was.
QString RefundComputation::tesukeisan(Fields& form) const {
    if (m_selector.type() == RepairType::none)
        return QStringLiteral("メーカー修理か販売店修理を選んでください。");
    for (const char* cost : {"hayobii", "hayobij", "hayobi1"})
        if (f(form, cost).isEmpty()) return QStringLiteral("修理費用を代入してください");
    keisan(form);
    return QString();
}

void RefundComputation::pressRepairType(RepairType type, Fields& form) {
    if (!m_selector.press(type)) return;
    // While a cost is still empty the press changes the type alone, with no message, unlike
    // tesukeisan().
    for (const char* cost : {"hayobii", "hayobij", "hayobi1"})
        if (f(form, cost).isEmpty()) return;
    keisan(form);
}

QString RefundComputation::remainingGuarantee(const GuaranteeSource& s) const {
    switch (m_reach.guarantee) {
    case GuaranteeRule::contract:
        return numText(num(s.kinga) - num(s.yobih));
    case GuaranteeRule::storedClaim:
        // The claim's own amount is given back: it is inside the refunds recorded.
        return numText(num(s.hakinga) - (num(s.ruikeimodoshi) - num(s.hayobi3)));
    case GuaranteeRule::whenFiled:
        break;
    }
    return s.hayobit;
}

QString RefundComputation::guaranteeRefusal(const QString& hayobi3, const QString& remaining) {
    const double amount = num(hayobi3);
    if (amount < 1) return QStringLiteral("保証適用額を確認してください");
    // An amount equal to the remaining guarantee passes; one yen more is refused.
    if (num(remaining) - amount < 0) return QStringLiteral("保証可能限度金額を越えています");
    return QString();
}

QString RefundComputation::registerCheck(Fields& form, const QString& kotoshi, const QString& mon,
                                         const GuaranteeSource& source) {
    using refund::DateFields;
    const DateFields request{f(form, "hayobi8"), f(form, "hayobi9"), f(form, "hayobik")};
    const refund::ClaimEntries entries{request,
                                       {f(form, "hayobim"), f(form, "hayobin"), f(form, "hayobio")},
                                       m_selector.ddottisyuri(),
                                       f(form, "hayobig")};
    QString refusal = refund::entryRefusal(entries, kotoshi, mon);
    if (!refusal.isEmpty()) return refusal;
    // Has to run before the guarantee check, which reads the hayobi3 written here. A refusal from
    // the entries above leaves the amounts untouched, while one from the dates below comes after
    // they were rewritten.
    keisan(form);
    refusal = refund::repairDateRefusal(request, {f(form, "hnitn"), f(form, "hnitt"), f(form, "hniti")},
                                        {f(form, "hoyuu"), f(form, "hoyut"), f(form, "hoyun")});
    if (!refusal.isEmpty()) return refusal;
    return guaranteeRefusal(f(form, "hayobi3"), remainingGuarantee(source));
}

const QStringList& RefundComputation::freeTextFields() {
    static const QStringList names{"hayobig", "hayobih", "hayobi6", "hayobi7"};
    return names;
}

void RefundComputation::markFreeTexts(Fields& form) {
    for (const QString& name : freeTextFields()) {
        QString v = form.value(name);
        // parseReply() ends a value at a second "=", so "A=1" inside a reply would read back as
        // "A"; the full-width sign comes through whole.
        form.set(name, v.replace(QLatin1Char('='), QStringLiteral("＝")));
    }
}

} // namespace kaden

/*
 * Computes fees, commissions, taxes and end dates on form fields that are reached through
 * FieldAccess, so no screen is known here. A FeeReach selects which fields are written and which
 * checks apply. open() has to run before the first computation, as it loads the rates and the
 * rounding mode, and setProducts() before a product can be chosen. Choosing a product clears the
 * period; a press on the period switch then sets it and, where the reach says so, runs
 * computeShares() and computeEndDate() in that order.
 */
#include "FeeComputation.h"

#include "util/Dates.h"
#include "util/Numbers.h"

#include <cmath>

namespace kaden {

namespace {

// The one reach in which a period step computes at once, and in which the busy flag and the
// calculator lock are respected.
FeeReach makeRegistration() {
    FeeReach r;
    r.priceWithSeparators = true;
    r.commissions = true;
    r.ownStoreFee = true;
    r.tax = true;
    r.buttonNeedsPeriod = true;
    r.feeEnterKey = true;
    r.ownStoreFlagAtOpening = QStringLiteral("1");
    r.limitMark = QStringLiteral("【★5年制限】");
    r.guarded = true;
    r.checksYear = true;
    r.noProductNotice = QStringLiteral("先に商品名を選んでください");
    r.noProductRgb = kGuidanceRgb;
    r.limitNoticeTail = QStringLiteral("は\r5年保証のみになっています。");
    r.limitRgb = kGuidanceRgb;
    r.stepComputes = true;
    return r;
}

// The product and period settings keep their defaults. With buttonNeedsPeriod off, the compute
// button asks for nothing but a price.
FeeReach makeConfirmation() {
    FeeReach r;
    r.commissions = true;
    r.tax = true;
    r.feeEnterKey = true;
    r.ownStoreFlagAtOpening = QStringLiteral("0");
    return r;
}

// Without commissions and tax, computeShares() writes hokin alone. A period step empties that
// field, so a fee worked out for the other period does not stay on view.
FeeReach makeCalculator() {
    FeeReach r;
    r.buttonNeedsPeriod = true;
    r.limitMark = QStringLiteral("【★5年】");
    r.noProductNotice = QStringLiteral("購入商品を選んでください。");
    r.noProductRgb = kRefusedRgb;
    r.limitNoticeTail = QStringLiteral("は\r5年保証のみになります。");
    r.limitRgb = kRefusedRgb;
    r.initialEmptiesPeriod = true;
    r.stepEmptiesFee = true;
    return r;
}

// A commission rate that is not set counts as "0" from the opening on.
QString rateOrZero(const QString& v) {
    return v.isEmpty() ? QStringLiteral("0") : v;
}

const QString kFive = QStringLiteral("5");
const QString kEight = QStringLiteral("8");
const QString kOn = QStringLiteral("1");

} // namespace

// A local static is built on first use, so the reach does not depend on the initialisation order
// of globals in other source files.
const FeeReach& FeeReach::registration() {
    static const FeeReach r = makeRegistration();
    return r;
}

const FeeReach& FeeReach::confirmation() {
    static const FeeReach r = makeConfirmation();
    return r;
}

const FeeReach& FeeReach::calculator() {
    static const FeeReach r = makeCalculator();
    return r;
}

// The reach is copied, and no rate is read yet.
FeeComputation::FeeComputation(const FeeReach& reach, SettingLookup setting)
    : m_reach(reach), m_setting(std::move(setting)), m_ownStore(reach.ownStoreFlagAtOpening) {}

// The product list, the current limit and the period are not reset here and carry over from the
// previous opening. The own-store rates are kept as read, without the "0" default of the other
// commission rates.
void FeeComputation::open() {
    m_main5 = rateOrZero(m_setting(QStringLiteral("ginmeihyouzi")));
    m_sub5 = rateOrZero(m_setting(QStringLiteral("sinasu")));
    m_main8 = rateOrZero(m_setting(QStringLiteral("youbicheck1")));
    m_sub8 = rateOrZero(m_setting(QStringLiteral("youbicheck2")));
    m_hanbai5 = m_setting(QStringLiteral("setuyobic"));
    m_hanbai8 = m_setting(QStringLiteral("setuyobid"));
    m_halfUp = m_setting(QStringLiteral("maetime")) == kOn;
    m_ownStore = m_reach.ownStoreFlagAtOpening;
    m_locked = false;
}

double FeeComputation::rounded(double x, bool halfUp) {
    // Dropping the fraction moves towards zero: 2.9 gives 2 and -2.9 gives -2. For half up,
    // std::round alone would take -2.5 to -3, so negative values go through floor, which gives -2.
    if (!halfUp) return std::trunc(x);
    // Half up: x.5 goes to the whole number above, also below zero.
    return x >= 0 ? std::round(x) : std::floor(x + 0.5);
}

void FeeComputation::computeShares(const FieldAccess& f) const {
    // The tax rate counts in whole percent; a fraction in the setting is dropped.
    const double taxRate = std::trunc(num(m_setting(QStringLiteral("syouhizeiritu"))));
    const QString priceText = f.get(QStringLiteral("kinga"));
    const double price =
        m_reach.priceWithSeparators ? std::trunc(num(withoutThousands(priceText))) : num(priceText);

    const QString honen = f.get(QStringLiteral("honen"));
    QString feeRate, mainRate, subRate, ownRate;
    // The period is compared as text. For anything but "5" or "8" the rates stay empty and the
    // block that would use them is skipped.
    if (honen == kFive) {
        feeRate = m_setting(QStringLiteral("setuyobia"));
        mainRate = m_main5;
        subRate = m_sub5;
        ownRate = m_hanbai5;
    } else if (honen == kEight) {
        feeRate = m_setting(QStringLiteral("setuyobib"));
        mainRate = m_main8;
        subRate = m_sub8;
        ownRate = m_hanbai8;
    }

    if (honen == kFive || honen == kEight) {
        // The product is formed first and then divided, as the head office does.
        f.set(QStringLiteral("hokin"), numText(round(price * num(feeRate) / 100)));
        // Example with fractions dropped: price 10990, fee rate 5, main rate 1, sub rate and
        // own-store rate 0.5 each. The fee is 549 and the main commission 109. With the own-store
        // flag on, the sub commission is 109 from the summed rate of 1, while two separate
        // roundings would give 54 + 54 = 108.
        if (m_reach.commissions) {
            const bool ownStore = m_ownStore == kOn;
            f.set(QStringLiteral("yobid"), numText(round(price * num(mainRate) / 100)));
            // One rounding over the summed rate, so the own-store fee is not
            // always the difference of the two sub commissions.
            const double subSum = ownStore ? num(subRate) + num(ownRate) : num(subRate);
            f.set(QStringLiteral("yobie"), numText(round(price * subSum / 100)));
            // With the flag off a "0" is written, so an own-store fee from an earlier computation
            // does not remain.
            if (m_reach.ownStoreFee)
                f.set(QStringLiteral("yobi6"),
                      ownStore ? numText(round(price * num(ownRate) / 100)) : QStringLiteral("0"));
            // Taken from the rounded amounts just written, so those writes must come first.
            // Commissions and net premium then add up exactly to the fee: 549 - (109 + 109) = 331.
            const double net = num(f.get(QStringLiteral("hokin"))) -
                               (num(f.get(QStringLiteral("yobid"))) + num(f.get(QStringLiteral("yobie"))));
            f.set(QStringLiteral("yobic"), numText(net));
        }
    }

    // From here on the fee and the sub commission are read back from the form, so for another
    // period the taxes follow whatever amounts stand there.
    if (!m_reach.tax) return;
    if (m_setting(QStringLiteral("syouhizei")) == kOn) {
        f.set(QStringLiteral("mszei"), numText(round(num(f.get(QStringLiteral("hokin"))) * taxRate / 100)));
        f.set(QStringLiteral("sszei"), numText(round(num(f.get(QStringLiteral("yobie"))) * taxRate / 100)));
    } else {
        // Zeros are written when tax is switched off, which also clears taxes computed before.
        f.set(QStringLiteral("mszei"), QStringLiteral("0"));
        f.set(QStringLiteral("sszei"), QStringLiteral("0"));
    }
}

void FeeComputation::computeByHand(const FieldAccess& f, const NoticeSink& notice) const {
    const bool price = !f.get(QStringLiteral("kinga")).isEmpty();
    const bool period = !f.get(QStringLiteral("honen")).isEmpty();
    // Without the period check a missing price is passed over silently; with it, either gap gives
    // the notice.
    if (!m_reach.buttonNeedsPeriod) {
        if (price) computeShares(f);
        return;
    }
    if (price && period)
        computeShares(f);
    else
        notice(QStringLiteral("購入価格と保証期間を確認してください"), kRefusedRgb);
}

// A typed fee survives only when the period is neither "5" nor "8", and then just the taxes follow
// it. With one of those periods it is replaced by the fee from the rate.
bool FeeComputation::onFeeEnter(const FieldAccess& f, bool busy) const {
    if (!m_reach.feeEnterKey || busy || f.get(QStringLiteral("hokin")).isEmpty()) return false;
    computeShares(f);
    return true;
}

// The reply numbers its products from 1. The limit falls back to "0" with each new list, so
// followProduct() or takeHandOver() has to run afterwards if the form already names a product.
void FeeComputation::setProducts(const std::function<QString(const QString&)>& mapyomu) {
    m_products.clear();
    const int total = static_cast<int>(num(mapyomu(QStringLiteral("zumokutotal"))));
    for (int n = 1; n <= total; ++n)
        m_products.append({mapyomu(QStringLiteral("zyumoku") + QString::number(n)),
                           mapyomu(QStringLiteral("zhosoku") + QString::number(n))});
    m_seigencheck = QStringLiteral("0");
}

QStringList FeeComputation::productLabels() const {
    // The header takes index 0, so combo index n stands for list entry n - 1. chooseProduct() and
    // productIndex() rely on this shift.
    QStringList labels{QStringLiteral("商品名")};
    for (const ProductEntry& p : m_products)
        labels.append(p.limit == kOn ? p.name + m_reach.limitMark : p.name);
    return labels;
}

bool FeeComputation::chooseProduct(int index, const FieldAccess& f, bool busy, const NoticeSink& notice) {
    // Busy and header choices are turned down silently; the lock is tested after them and is the
    // one refusal that gives a notice.
    if (m_reach.guarded && busy) return false;
    if (index < 1 || index > m_products.size()) return false;
    if (m_reach.guarded && m_locked) {
        notice(QStringLiteral("計算機からの代入によりセレクトがロックされています。"), kRefusedRgb);
        return false;
    }
    const ProductEntry& p = m_products.at(index - 1);
    f.set(QStringLiteral("hinme"), p.name);
    m_seigencheck = p.limit;
    f.set(QStringLiteral("seigenwa"), limitText(p.limit));
    // The switch goes back to its start, so the next press gives 5 years. The fee and the end date
    // in the form are left as they are.
    f.set(QStringLiteral("honen"), QString());
    resetPeriod(f);
    return true;
}

// Names are compared exactly, and if two entries share a name the first one counts.
int FeeComputation::productIndex(const QString& hinme) const {
    for (int i = 0; i < m_products.size(); ++i)
        if (m_products.at(i).name == hinme) return i + 1;
    return 0;
}

// The handed-over values must already be in the form. The period is set directly and not through
// enterPeriod(), so no amount or end year is overwritten. A product that is not in the list leaves
// the limit as it was.
void FeeComputation::takeHandOver(const FieldAccess& f) {
    const int index = productIndex(f.get(QStringLiteral("hinme")));
    if (index > 0) {
        m_seigencheck = m_products.at(index - 1).limit;
        f.set(QStringLiteral("seigenwa"), limitText(m_seigencheck));
    }
    const QString honen = f.get(QStringLiteral("honen"));
    m_period = honen == QLatin1String("5") ? Period::five : honen == QLatin1String("8") ? Period::eight : Period::none;
    m_locked = true;
}

void FeeComputation::followProduct(const FieldAccess& f) {
    const QString hinme = f.get(QStringLiteral("hinme"));
    // With no product in the form the limit stays unchanged, whereas a name missing from the list
    // resets it to "0".
    if (hinme.isEmpty()) return;
    const int index = productIndex(hinme);
    m_seigencheck = index > 0 ? m_products.at(index - 1).limit : QStringLiteral("0");
    f.set(QStringLiteral("seigenwa"), limitText(m_seigencheck));
}

// Works from the values passed in, not from the current choice. A product that is not in the list
// counts as unlimited.
bool FeeComputation::beyondLimit(const QString& hinme, const QString& honen) const {
    if (honen != kEight) return false;
    const int index = productIndex(hinme);
    return index > 0 && m_products.at(index - 1).limit == kOn;
}

void FeeComputation::resetPeriod(const FieldAccess& f) {
    enterPeriod(Period::none, f);
}

// Successive presses go from none to 5, then 8, then 5 again. For a limited product the second
// press gives the notice and stays at 5.
void FeeComputation::pressPeriod(const FieldAccess& f, bool busy, const NoticeSink& notice) {
    if (m_reach.guarded) {
        if (busy) return;
        if (m_locked) {
            notice(QStringLiteral("計算機からの代入により切り替ボタンがロックされています。"), kGuidanceRgb);
            return;
        }
    }
    const QString hinme = f.get(QStringLiteral("hinme"));
    if (hinme.isEmpty()) {
        notice(m_reach.noProductNotice, m_reach.noProductRgb);
        return;
    }
    // The length is checked, not the content.
    if (m_reach.checksYear && f.get(QStringLiteral("snenw")).size() != 4) {
        notice(QStringLiteral("申込み年が正しくないようです。"), kGuidanceRgb);
        return;
    }
    if (m_period == Period::five) {
        if (m_seigencheck == kOn) {
            notice(hinme + m_reach.limitNoticeTail, m_reach.limitRgb);
            // Entering 5 again is not idle: it writes the period anew and repeats the steps of the
            // reach, so amounts follow a price changed since the last press.
            enterPeriod(Period::five, f);
        } else {
            enterPeriod(Period::eight, f);
        }
    } else {
        enterPeriod(Period::five, f);
    }
}

// Brings the form in line with the new state. For "none" it stops early, so fee and end date are
// not touched.
void FeeComputation::enterPeriod(Period p, const FieldAccess& f) {
    m_period = p;
    if (p == Period::none) {
        if (m_reach.initialEmptiesPeriod) f.set(QStringLiteral("honen"), QString());
        return;
    }
    const int years = p == Period::five ? 5 : 8;
    f.set(QStringLiteral("honen"), QString::number(years));
    if (m_reach.stepEmptiesFee) f.set(QStringLiteral("hokin"), QString());
    if (!m_reach.stepComputes) return;
    // No end year from a start year that is not all there (empty after the
    // same-customer button, or half typed).
    const QString hnitn = f.get(QStringLiteral("hnitn"));
    // A provisional year: start 2024 with 5 years shows 2029. With a complete start date
    // computeEndDate() replaces it, for 1 January by 2028.
    f.set(QStringLiteral("hoyuu"), hnitn.size() == 4 ? numText(num(hnitn) + years) : QString());
    if (!f.get(QStringLiteral("kinga")).isEmpty()) {
        // The fee has to be written first, because computeEndDate() does nothing while hokin is
        // empty.
        computeShares(f);
        computeEndDate(f);
    }
}

void FeeComputation::computeEndDate(const FieldAccess& f) {
    static const char* const needed[] = {"kinga", "honen", "hokin", "hnitn", "hnitt", "hniti"};
    // If one value is missing, the end date already in the form stays.
    for (const char* name : needed)
        if (f.get(QLatin1String(name)).isEmpty()) return;
    const int years = static_cast<int>(num(f.get(QStringLiteral("honen"))));
    int year = static_cast<int>(num(f.get(QStringLiteral("hnitn")))) + years;
    int month = static_cast<int>(num(f.get(QStringLiteral("hnitt"))));
    // A start on 15 April 2024 with 5 years ends on 14 April 2029. A start on 1 January 2024 gives
    // day 0, then month 0, and so 31 December 2028.
    int day = static_cast<int>(num(f.get(QStringLiteral("hniti")))) - 1;
    if (day < 1) {
        // Started on the 1st: the contract ends with the previous month.
        month -= 1;
        if (month < 1) {
            month = 12;
            year -= 1;
        }
        // The length is taken for the final year and month, so leap years count at the end of the
        // contract: 1 March 2023 with 5 years ends on 29 February 2028.
        day = monthLength(year, month);
    }
    f.set(QStringLiteral("hoyuu"), QString::number(year));
    f.set(QStringLiteral("hoyut"), QString::number(month));
    f.set(QStringLiteral("hoyun"), QString::number(day));
}

// The comma is the separator, so the fee tax must come without thousands separators to be split
// again correctly.
QString FeeComputation::yobi9(const QString& mszei, const QString& sszei) {
    return mszei + QLatin1Char(',') + sszei;
}

std::pair<QString, QString> FeeComputation::splitYobi9(const QString& yobi9) {
    // "54,10" gives "54" and "10". A value without a comma is taken as the fee tax alone, and the
    // second part is then empty, not "0".
    if (yobi9.isEmpty()) return {QStringLiteral("0"), QStringLiteral("0")};
    const qsizetype comma = yobi9.indexOf(QLatin1Char(','));
    if (comma < 0) return {yobi9, QString()};
    return {yobi9.left(comma), yobi9.mid(comma + 1)};
}

QString FeeComputation::limitText(const QString& limit) {
    // Any value other than "1", including an empty one, shows as no limit.
    return limit == kOn ? QStringLiteral("★5年保証") : QStringLiteral("- -");
}

QString FeeComputation::periodLabel() const {
    switch (period()) {
    case Period::five:
        return QStringLiteral("5年保証 ▶");
    case Period::eight:
        return QStringLiteral("8年保証 ▶");
    case Period::none:
        break;
    }
    return QStringLiteral("保証期間を選ぶ ▶");
}

} // namespace kaden

#pragma once
#include "util/Export.h"
#include "FieldAccess.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

// The warranty fee, its split into commissions and net premium, the taxes,
// the product choice with its 5-year limit, the period switch and the end
// date. Registration, confirmation and calculator all compute through this
// one class; what differs between them is a FeeReach.
namespace kaden {

// Colours of the notices this computation gives.
inline constexpr quint32 kRefusedRgb = 0xFF3300;
inline constexpr quint32 kGuidanceRgb = 0x009900;

struct KADEN_EXPORT FeeReach {
    // Price text: "," removed and taken as a whole number (registration), or
    // the text as it stands (the other screens hold digits only).
    bool priceWithSeparators = false;
    // Writes yobid, yobie, yobic besides hokin.
    bool commissions = false;
    // Writes the own-store registration fee yobi6.
    bool ownStoreFee = false;
    // Writes mszei and sszei.
    bool tax = false;
    // Compute button: a missing period is refused with a notice; without this
    // only the price is checked and a missing period recomputes the taxes.
    bool buttonNeedsPeriod = false;
    // Enter in the fee field recomputes.
    bool feeEnterKey = false;
    // Own-store flag given at opening ("1" registration, "0" confirmation).
    QString ownStoreFlagAtOpening;

    // Product choice and period switch (registration and calculator).
    QString limitMark;       // appended to a 5-year-limited product's label
    bool guarded = false;    // busy flag and calculator lock apply
    bool checksYear = false; // the application year must have four characters
    QString noProductNotice;
    quint32 noProductRgb = kRefusedRgb;
    QString limitNoticeTail; // after the product name
    quint32 limitRgb = kRefusedRgb;
    bool initialEmptiesPeriod = false; // entering "no period" empties honen
    bool stepEmptiesFee = false;       // every step empties hokin
    bool stepComputes = false;         // a step sets the end year and, with a price, computes

    static const FeeReach& registration();
    static const FeeReach& confirmation();
    static const FeeReach& calculator();
};

// One product of the mekeryomu reply.
struct KADEN_EXPORT ProductEntry {
    QString name;  // zyumokuN
    QString limit; // zhosokuN, "1" when the product is 5-year limited
};

class KADEN_EXPORT FeeComputation {
public:
    enum class Period { none, five, eight }; // states of the period switch sankakumc

    FeeComputation(const FeeReach& reach, SettingLookup setting);

    const FeeReach& reach() const { return m_reach; }

    // The screen opens: commission rates, own-store rates and the rounding
    // mode are taken now and kept until the next opening; the fee rates and
    // the tax settings are read at every computation. The own-store flag gets
    // the reach's opening value and the calculator lock is released.
    void open();

    // hanbaitouroku: "1" adds the own-store rate to the sub commission.
    void setOwnStoreFlag(const QString& flag) { m_ownStore = flag; }
    const QString& ownStoreFlag() const { return m_ownStore; }

    // The computation (wariaikeisan): reads kinga and honen, writes the fields of the reach.
    // With a period other than "5"/"8" the amounts keep their contents and
    // only the taxes are recomputed.
    void computeShares(const FieldAccess& f) const;
    // Compute button (tesukeisan).
    void computeByHand(const FieldAccess& f, const NoticeSink& notice) const;
    // Enter in the fee field; true when it computed.
    bool onFeeEnter(const FieldAccess& f, bool busy) const;

    // Rounding (rnd) of the mode read at opening: "1" half up, otherwise the
    // fraction dropped.
    double round(double x) const { return rounded(x, m_halfUp); }
    static double rounded(double x, bool halfUp);

    // Product list from a mekeryomu reply (zumokutotal, zyumokuN, zhosokuN).
    void setProducts(const std::function<QString(const QString&)>& mapyomu);
    const QList<ProductEntry>& products() const { return m_products; }
    // Combo items: "商品名", then each product, limited ones with the mark.
    QStringList productLabels() const;
    // Product choice from combo index (0 is the header). False when the
    // choice was not taken (caption, busy, locked): the list must then show
    // the product in force again (productIndex()). (Mukaedainyu)
    bool chooseProduct(int index, const FieldAccess& f, bool busy, const NoticeSink& notice);
    // Combo index of the product named in the form, 0 when none is.
    int productIndex(const QString& hinme) const;
    // Values handed over from the calculator: product, period and the
    // product's limit taken as chosen, without notices; then locked.
    void takeHandOver(const FieldAccess& f);
    // 5-year limit of the current product: "1", or "0" while none is chosen.
    const QString& seigencheck() const { return m_seigencheck; }
    // The limit of the product the form shows, after a new product list: a
    // product kept from an earlier opening keeps its limit.
    void followProduct(const FieldAccess& f);
    // A period the product may not have: 8 years of a 5-year-limited product.
    bool beyondLimit(const QString& hinme, const QString& honen) const;

    // Period switch.
    // Caption of the period switch for the current period.
    QString periodLabel() const;
    Period period() const { return m_period; }
    // Back to "no period" (form first shown, product chosen).
    void resetPeriod(const FieldAccess& f);
    // A press on the switch.
    void pressPeriod(const FieldAccess& f, bool busy, const NoticeSink& notice);

    // Calculator lock keisankiyori: product choice and period switch refuse.
    bool locked() const { return m_locked; }
    void setLocked(bool on) { m_locked = on; }

    // Warranty end date hoyuu/hoyut/hoyun: the day before the start date
    // moved on by the period. Nothing without price, period, fee and start date.
    // (dainyukeisan)
    static void computeEndDate(const FieldAccess& f);

    // Both taxes in one record field, "fee tax,sub tax".
    static QString yobi9(const QString& mszei, const QString& sszei);
    // And apart again; an empty value is "0" and "0".
    static std::pair<QString, QString> splitYobi9(const QString& yobi9);

    // Texts shown in seigenwa.
    static QString limitText(const QString& limit);

private:
    void enterPeriod(Period p, const FieldAccess& f);

    FeeReach m_reach;
    SettingLookup m_setting;
    // Taken at opening.
    QString m_main5, m_sub5, m_main8, m_sub8; // ginmeihyouzi, sinasu, youbicheck1, youbicheck2
    QString m_hanbai5, m_hanbai8;             // setuyobic, setuyobid
    bool m_halfUp = false;                    // maetime
    QString m_ownStore;                       // hanbaitouroku
    // Working values of the product choice and the switch.
    QList<ProductEntry> m_products;
    QString m_seigencheck = QStringLiteral("0");
    Period m_period = Period::none;
    bool m_locked = false;
};

} // namespace kaden

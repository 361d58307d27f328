/*
 * Runs the fee quote from opening to hand-on. start() enters opening, which loads the settings and
 * requests the product list; the reply fills the list and enters form, where presses and choices
 * are acted on. The amounts live in the form fields, which m_fee reads and writes through
 * FieldAccess, while m_fee itself keeps the products, the period and the limit. The screen ends
 * through finish(), either plainly or with the quote attached for the registration.
 */
#include "CalculatorScreen.h"

#include "ContractRules.h"

#include "app/App.h"
#include "app/FormBuilders.h"
#include "app/HandOvers.h"

namespace kaden {

// The settings lookup captures app, not this screen, and m_fee keeps it to read rates at each
// computation, so app must outlive the screen.
CalculatorScreen::CalculatorScreen(App* app, Screen* parent)
    : StateScreen(QStringLiteral("keisanmc"), app, parent),
      m_fee(FeeReach::calculator(), [app](const QString& key) { return app->setuyomu(key); }) {
    connect(&fields, &Fields::pressed, this, &CalculatorScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &CalculatorScreen::onChosen);
}

const FormTable& CalculatorScreen::formTable() {
    using namespace form;
    static const FormTable table = {
        list("zyumokucombo", "商品一覧", 16),
        // The product, period and fee are filled by the list, the switch and
        // the computation: read, not typed, and passed by Tab.
        readOnly(text("hinme", "商品名", "", 0, kFilled)),
        shown("seigenwa", "保証の制限"),
        text("kinga", "購入価格", "0-9", contract::kPriceDigits, kTyped, true),
        button("playbutton", "保証期間を選ぶ"),
        readOnly(text("honen", "保証期間", "0-9", 0, kFilled)),
        button("keisanbutton", "保証料を計算"),
        readOnly(text("hokin", "保証料", "0-9", 0, kFilled)),
        primary(button("tourokubutton", "この内容で契約登録へ")),
        cancel(button("owaributton", "終了")),
    };
    return table;
}

// A start while the screen is already open is ignored, so a running request or a half-made quote
// isn't reset.
void CalculatorScreen::start() {
    if (idle())
        enter(State::opening);
}

void CalculatorScreen::onEnter(State s) {
    switch (s) {
    case State::idle:
    case State::loop:
        break;
    case State::opening:
        open();
        m_fee.open();
        // Without the product list there is nothing to quote: back to the
        // menu (the reason told when refused), which opens it again.
        request(QStringLiteral("mekeryomu")).waitIn(State::loop).onReply([this] {
            // The products go in before form is entered, because followProduct() there looks the
            // shown product up in this new list.
            m_fee.setProducts([this](const QString& key) { return channel.mapyomu(key); });
            fields.setItems(QStringLiteral("zyumokucombo"), m_fee.productLabels());
            enter(State::form);
        });
        if (!send())
            finish();
        break;
    case State::form:
        dame = 0;
        fields.set(QStringLiteral("kinga"), QString());
        fields.set(QStringLiteral("hokin"), QString()); // computed from the price just emptied
        // Registrations closed by the head office: quoting still works.
        fields.setEnabled(QStringLiteral("tourokubutton"), app()->registrationOpen());
        m_fee.resetPeriod(FieldAccess::of(fields));
        // The product of the last opening is still shown: its limit with it.
        m_fee.followProduct(FieldAccess::of(fields));
        Q_EMIT changed();
        break;
    }
}

// Emptying the fee also blocks handOver(), which refuses an empty hokin, so once the price has had
// the focus a new computation is needed before the quote can go on.
void CalculatorScreen::onPriceFocused() {
    if (state() == State::form) fields.set(QStringLiteral("hokin"), QString());
}

void CalculatorScreen::onPressed(const QString& name, int pointerY) {
    if (state() != State::form) return;
    // Notices are placed 100 above the press: a press at 460 puts them at 360.
    const int y = pointerY - 100;
    const auto sink = [this, y](const QString& t, quint32 c) { app()->gaid(t, c, y); };
    const FieldAccess f = FieldAccess::of(fields);
    if (name == QLatin1String("keisanbutton")) {
        m_fee.computeByHand(f, sink);
    } else if (name == QLatin1String("playbutton")) {
        m_fee.pressPeriod(f, dame != 0, sink);
        Q_EMIT changed();
    } else if (name == QLatin1String("hinme")) {
        if (fields.value(name).isEmpty()) sink(QStringLiteral("商品一覧から選んで下さい。"), kRefusedRgb);
    } else if (name == QLatin1String("tourokubutton")) {
        handOver(y);
    } else if (name == QLatin1String("owaributton")) {
        finish();
    }
}

void CalculatorScreen::onChosen(const QString& name, int index) {
    if (name != QLatin1String("zyumokucombo") || state() != State::form) return;
    // On a refused choice the combo already shows the new entry, so its index is put back to the
    // product named in hinme, or to 0 when there is none.
    if (!m_fee.chooseProduct(index, FieldAccess::of(fields), dame != 0,
                             [this](const QString& t, quint32 c) { app()->gaid(t, c, app()->noticeY()); }))
        fields.setIndex(name, m_fee.productIndex(fields.value(QStringLiteral("hinme"))));
    Q_EMIT changed();
}

void CalculatorScreen::handOver(int y) {
    if (!fields.enabled(QStringLiteral("tourokubutton"))) return;
    const QString kinga = fields.value(QStringLiteral("kinga"));
    const QString hokin = fields.value(QStringLiteral("hokin"));
    if (kinga.isEmpty() || hokin.isEmpty()) {
        app()->gaid(QStringLiteral("購入価格と保証料金、どちらかが空白です。"), kRefusedRgb, y);
        return;
    }
    const QString hinme = fields.value(QStringLiteral("hinme"));
    // For example, 8 in honen with a 5-year-limited product ends here with a notice, and the form
    // stays open for correction.
    if (m_fee.beyondLimit(hinme, fields.value(QStringLiteral("honen")))) {
        app()->gaid(hinme + m_fee.reach().limitNoticeTail, m_fee.reach().limitRgb, y);
        return;
    }
    // The menu is free again before it opens the registration with the quote.
    RegistrationEntry quote{RegistrationEntry::From::calculator};
    for (const char* f : {"kinga", "hokin", "honen", "hinme"})
        quote.values.insert(QLatin1String(f), fields.value(QLatin1String(f)));
    finish({Outcome::Kind::handOn, quote.toValues(), QStringLiteral("tourokumc")});
}

} // namespace kaden

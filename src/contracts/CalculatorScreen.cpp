#include "CalculatorScreen.h"

#include "FormControls.h"
#include "app/App.h"

namespace kaden {

CalculatorScreen::CalculatorScreen(App* app, Screen* parent)
    : Screen(QStringLiteral("keisanmc"), app, parent),
      m_fee(FeeReach::calculator(), [app](const QString& key) { return app->setuyomu(key); }) {
    connect(&fields, &Fields::pressed, this, &CalculatorScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &CalculatorScreen::onChosen);
}

const FormTable& CalculatorScreen::formTable() {
    using namespace controls;
    static const FormTable table = {
        list("zyumokucombo", "商品一覧", 16),
        text("hinme", "商品名", "", 0, kFilled),
        text("seigenwa", "保証の制限"),
        text("kinga", "購入価格", "0-9", 0, kTyped, true),
        button("playbutton", "保証期間を選ぶ"),
        text("honen", "保証期間", "0-9", 0, kFilled),
        button("keisanbutton", "保証料を計算"),
        text("hokin", "保証料", "0-9", 0, kFilled),
        button("tourokubutton", "この内容で契約登録へ"),
        button("owaributton", "終了"),
    };
    return table;
}

QString CalculatorScreen::periodLabel() const { return m_fee.periodLabel(); }

void CalculatorScreen::start() {
    if (state() != State::idle) return;
    Screen::start();
    enter(State::opening);
}

void CalculatorScreen::enter(State s) {
    setStateValue(int(s));
    App* a = app();
    switch (s) {
    case State::idle:
    case State::loop:
        break;
    case State::opening:
        setParentBusy(true);
        dame = 0;
        ango = a->setuyomu(QStringLiteral("ango"));
        m_fee.open();
        channel.begin(QStringLiteral("mekeryomu"));
        channel.add(QStringLiteral("ango"), ango);
        if (channel.postData(QStringLiteral("kadenkanri8.cgi")))
            enter(State::loop);
        else
            enter(State::owari);
        break;
    case State::form: {
        dame = 0;
        a->konomamakinga = a->konomamahokin = QStringLiteral("0");
        a->konomamahonen = a->konomamahinme = QString();
        fields.set(QStringLiteral("kinga"), QString());
        // Registrations closed by the head office: quoting still works.
        const bool closed = a->setuyomu(QStringLiteral("setuyobie")) != QLatin1String("1") ||
                            a->setuyomu(QStringLiteral("syokiwa")) == QLatin1String("1");
        fields.setEnabled(QStringLiteral("tourokubutton"), !closed);
        m_fee.resetPeriod(FieldAccess::of(fields));
        Q_EMIT changed();
        break;
    }
    case State::owari:
        setParentBusy(false);
        close();
        setStateValue(int(State::idle));
        break;
    }
}

void CalculatorScreen::tick() {
    if (state() != State::loop) return;
    if (channel.poll()) {
        m_fee.setProducts([this](const QString& key) { return channel.mapyomu(key); });
        fields.setItems(QStringLiteral("zyumokucombo"), m_fee.productLabels());
        enter(State::form);
    } else if (channel.failed()) {
        enter(State::owari);
    }
}

void CalculatorScreen::onPriceFocused() {
    if (state() == State::form) fields.set(QStringLiteral("hokin"), QString());
}

void CalculatorScreen::onPressed(const QString& name, int pointerY) {
    if (state() != State::form) return;
    const int y = pointerY - 100;
    const auto sink = [this, y](const QString& t, quint32 c) { app()->gaid(t, c, y); };
    const FieldAccess f = FieldAccess::of(fields);
    if (name == QLatin1String("keisanbutton")) {
        m_fee.tesukeisan(f, sink);
    } else if (name == QLatin1String("playbutton")) {
        m_fee.pressPeriod(f, dame != 0, sink);
        Q_EMIT changed();
    } else if (name == QLatin1String("hinme")) {
        if (fields.value(name).isEmpty()) sink(QStringLiteral("商品一覧から選んで下さい。"), kRefusedRgb);
    } else if (name == QLatin1String("tourokubutton")) {
        handOver(y);
    } else if (name == QLatin1String("owaributton")) {
        app()->konomamakinga = app()->konomamahokin = QStringLiteral("0");
        enter(State::owari);
    }
}

void CalculatorScreen::onChosen(const QString& name, int index) {
    if (name != QLatin1String("zyumokucombo") || state() != State::form) return;
    if (!m_fee.Mukaedainyu(index, FieldAccess::of(fields), dame != 0,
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
    App* a = app();
    a->konomamakinga = kinga;
    a->konomamahokin = hokin;
    a->konomamahonen = fields.value(QStringLiteral("honen"));
    a->konomamahinme = fields.value(QStringLiteral("hinme"));
    // Release the menu first: the registration screen claims it as it opens.
    Screen* menu = parentScreen();
    enter(State::owari);
    if (Screen* registration = menu ? menu->child(QStringLiteral("tourokumc")) : nullptr)
        registration->start();
}

} // namespace kaden

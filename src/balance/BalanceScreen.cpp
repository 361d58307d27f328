/*
 * Runs the yearly balance read as a small state machine. Opening gathers the member, the settings
 * and the starting year, then myomi sends the read, and its reply, failure or refused send all end
 * in showRead, which fills the text lines and moves on to stop. Choosing another year goes back to
 * myomi with the new nendo, so nendo, total and m_rows describe the latest read. The statement and
 * hover handlers act on the month panel, and each accepted action emits changed so that the view
 * redraws.
 */
#include "BalanceScreen.h"

#include "app/App.h"
#include "app/DatePickers.h"
#include "app/FormBuilders.h"

namespace kaden {

namespace {

const QString kYearSelector = QStringLiteral("nencombob");
const QString kProcessButton = QStringLiteral("syoributton");

} // namespace

BalanceScreen::BalanceScreen(App* app, Screen* parent) : StateScreen(QStringLiteral("seikyumc"), app, parent) {
    connect(&fields, &Fields::pressed, this, &BalanceScreen::onPressed);
    connect(&fields, &Fields::chosen, this, &BalanceScreen::onChosen);
    fields.setEnabled(kProcessButton, false);
}

const FormTable& BalanceScreen::formTable() {
    using namespace form;
    static const FormTable table = {
        list("nencombob", "表示する年", 8),
        button("syoributton", "清算処理"),
        cancel(button("owaributton", "終了")),
        label("nendo"),
        label("hyouzi"),
        label("hyouzi2"),
    };
    return table;
}

void BalanceScreen::start() {
    if (idle())
        enter(State::opening);
}

void BalanceScreen::onEnter(State s) {
    switch (s) {
    case State::idle:
    case State::loop:
        break;
    case State::opening: {
        open();
        App* a = app();
        // Values handed over by the opening screen win; the application's own member is used only
        // where they are empty.
        kaiinidwa = handedOver(QStringLiteral("kaiinidwa"));
        if (kaiinidwa.isEmpty())
            kaiinidwa = a->idwa;
        namedawa = handedOver(QStringLiteral("namedawa"));
        if (namedawa.isEmpty())
            namedawa = a->namedawa;
        ango = a->setuyomu(QStringLiteral("ango"));
        startnen = a->setuyomu(QStringLiteral("startnen"));
        year = a->setuyomu(QStringLiteral("year"));
        // With year 2024, mon 1 and mday 10 this gives 2023; from the 20th of January it gives
        // 2024.
        nendo = balance::defaultYear(year, a->setuyomu(QStringLiteral("mon")), a->setuyomu(QStringLiteral("mday")));
        fields.setItems(kYearSelector, pickers::yearItems(year, startnen));
        // onChosen ignores index 0, so resting the selector here selects no year; the first read
        // uses nendo from above.
        fields.setIndex(kYearSelector, 0);
        m_panelShown = false;
        // Rows and panel of an earlier opening are dropped before the new read, so they cannot
        // appear under the new year.
        m_rows.clear();
        enter(State::myomi);
        break;
    }
    case State::myomi:
        // Year changes are taken at any time: a read still running is dropped.
        fields.set(QStringLiteral("nendo"), nendo);
        // Refused (the reason told) or failed (the channel has said so):
        // the heading without rows; the year can be chosen again.
        request(QStringLiteral("kobetuzan"))
            .waitIn(State::loop)
            .onReply([this] {
                // total is reduced to 1 or 0 here, and showRead tests it against 1.
                total = int(balance::hasData(channel.mapyomu(QStringLiteral("total"))) ? 1 : 0);
                m_rows = balance::monthRows([this](const QString& key) { return channel.mapyomu(key); });
                showRead(true);
            })
            .onFailed([this] { showRead(false); });
        for (const auto& [field, value] : balance::readFields(nendo, kaiinidwa))
            channel.add(field, value);
        if (!send())
            showRead(false); // the notice is shown; the year can be chosen again
        break;
    case State::stop:
        break;
    case State::owari:
        finish();
        break;
    }
    Q_EMIT changed();
}

void BalanceScreen::showRead(bool readOk) {
    if (!readOk) {
        // Nothing is known about the year: no rows, and no claim that it has no data.
        total = 0;
        m_rows.clear();
    }
    fields.set(QStringLiteral("hyouzi"), balance::heading(nendo));
    // A failed read gets an empty line instead of the no-data text, and the empty line is hidden.
    const QString noData = readOk ? balance::noDataLine(nendo, total == 1) : QString();
    fields.set(QStringLiteral("hyouzi2"), noData);
    fields.setVisible(QStringLiteral("hyouzi2"), !noData.isEmpty());
    m_panelShown = readOk && total == 1;
    if (m_panelShown)
        startPanel();
    enter(State::stop);
}

void BalanceScreen::startPanel() {
    // Runs after each read that found data, so the last statement's month and a bar left lit do
    // not carry over to the next year. "0" lies outside 1 to 12 and stands for no month.
    panelDame = 0;
    tukiwa = QStringLiteral("0");
    fields.setEnabled(kProcessButton, false);
    m_bars.stopAll();
}

void BalanceScreen::onPressed(const QString& name, int pointerY) {
    app()->pointerY = pointerY;
    if (name == QLatin1String("owaributton") && dame == 0 && !idle())
        enter(State::owari);
}

void BalanceScreen::onChosen(const QString& name, int index) {
    if (name != kYearSelector || dame != 0 || index <= 0)
        return;
    const QStringList items = fields.items(kYearSelector);
    if (index >= items.size())
        return;
    // The item's text itself becomes the year that is sent, so the selector's entries must be
    // plain years.
    nendo = items.at(index);
    enter(State::myomi);
}

void BalanceScreen::onStatementPressed(int n, int pointerY) {
    // Row numbers start at 1, so 0 and 13 are both refused, as is a press while the panel is
    // hidden or busy.
    if (!m_panelShown || panelDame != 0 || n < 1 || n > kMonths)
        return;
    app()->pointerY = pointerY;
    tukiwa = QString::number(n);
    app()->urldasub(app()->mainurl + QStringLiteral("kakidashi8.cgi"),
                    balance::statementFields(nendo, n, ango, kaiinidwa, namedawa));
    Q_EMIT changed();
}

void BalanceScreen::onStatementHover(int n, bool over) {
    // Returning when the bar already has the wanted state avoids a changed signal, and with it a
    // refresh of all rows, for a repeated enter or leave.
    if (n < 1 || n > kMonths || barShown(n) == over)
        return;
    // The bars of a list: one at a time, also when a leave event got lost.
    if (over)
        m_bars.pointerEntered(n);
    else
        m_bars.pointerLeft(n);
    Q_EMIT changed();
}

} // namespace kaden

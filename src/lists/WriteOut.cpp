/*
 * Opens a page that the server builds from the parent's current values. start() turns the
 * handed-over values into form pairs with query(), then gives them to the application's urldasub
 * with the script's address under mainurl. The kind fixed at construction picks the instance name
 * and which pairs query() appends. The only state kept is that kind.
 */
#include "WriteOut.h"

#include "app/App.h"
#include "util/Numbers.h"

namespace kaden {

WriteOutScreen::WriteOutScreen(Kind kind, App* app, Screen* parent)
    : Screen(instanceNameOf(kind), app, parent), m_kind(kind) {}

QString WriteOutScreen::instanceNameOf(Kind kind) {
    return kind == Kind::keiyakumc ? QStringLiteral("keiyakumc") : QStringLiteral("haraihtmlcm");
}

FormPairs WriteOutScreen::query(const Values& h) const {
    const QString nendawa = h.value(QStringLiteral("nendawa"));
    FormPairs q = {{QStringLiteral("command"), h.value(QStringLiteral("commandb"))},
                   {QStringLiteral("nenwa"), nendawa},
                   {QStringLiteral("idwa"), h.value(QStringLiteral("idwa"))},
                   {QStringLiteral("imanen"), decade(nendawa)},
                   {QStringLiteral("ango"), app()->setuyomu(QStringLiteral("ango"))},
                   {QStringLiteral("namaewa"), h.value(QStringLiteral("namedawa"))}};
    const bool withMonth = h.contains(QStringLiteral("tukiwa"));
    // A contract query has six pairs, or seven when a month was handed over; a refund query has
    // eight either way, because its last two are appended unconditionally.
    if (m_kind == Kind::haraihtmlcm) {
        q.append({QStringLiteral("tukiwa"), h.value(QStringLiteral("tukiwa"))});
        // Neither parent holds a value for it.
        q.append({QStringLiteral("donoden"), QString()});
    } else if (withMonth) {
        q.append({QStringLiteral("tukiwa"), h.value(QStringLiteral("tukiwa"))});
    }
    return q;
}

void WriteOutScreen::start() {
    app()->urldasub(app()->mainurl + QLatin1String(script), query(handOver()));
    setStateValue(int(State::idle));
}

} // namespace kaden
